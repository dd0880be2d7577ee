#!/usr/bin/env bash
# Runs the benchmarks of the optimised build and prints their table.
#
#   scripts/bench.sh                 every benchmark, then a short table
#   scripts/bench.sh --benchmark_... one plain run with Google Benchmark's options
#   BENCH_OUT=DIR scripts/bench.sh   keeps the raw results in DIR
#
# Each figure says which renderer it used; timed figures are medians. Then the
# game in a real window (under Xvfb when there is no display): its first
# frame after launch, and the whole game played to its end panel: each
# screen's frames (median, 99th percentile, longest), the longest frames of
# the run with their screens, its memory with llvmpipe.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build}" # another build folder for developers
cmake --build "$build" --target engine_bench lumarelle window_peer -j "${JOBS:-$(nproc)}" >/dev/null
bench="./$build/tests/engine_bench"
# The game's runs keep to the build tree: a home of their own there.
# shellcheck source=scripts/own-home.sh
source scripts/own-home.sh
own_home "$build/bench-home"

if [ $# -gt 0 ]; then
  exec "$bench" --benchmark_counters_tabular=true "$@"
fi

# BENCH_OUT=DIR keeps every benchmark's results (and the window's frames)
# there; otherwise they go with the table.
if [ -n "${BENCH_OUT:-}" ]; then
  out="$BENCH_OUT"
  mkdir -p "$out"
else
  out="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-bench-XXXXXX")"
  trap 'rm -rf "$out"' EXIT
fi

# Every benchmark runs in a process of its own, so one that crashes is listed
# as such and the others still report. A captured frame and its plain SDL
# replay run alternately inside one benchmark: their ratio comes from one run.
mapfile -t names < <("$bench" --benchmark_list_tests)

i=0
for n in "${names[@]}"; do
  i=$((i + 1))
  log="$out/$i.log"
  if "$bench" --benchmark_filter="^$n\$" --benchmark_out="$out/$i.json" \
    --benchmark_out_format=json >"$log" 2>&1; then
    echo "bench: $n done"
  else
    echo "bench: $n failed (status $?)" | tee "$out/$i.failed"
    echo "^$n" >>"$out/$i.failed"
  fi
done

# The real window, on a virtual display when there is none. That display does
# not reset between the launches (-noreset), as a desktop's never does while
# its session runs; a resetting Xvfb makes each launch wait for the last one's
# reset, 10 to 30 ms here, which is the display's time, not the game's. A
# plain SDL program draws beside the whole game, to tell the machine's late
# frames from the game's.
window_args=(--peer "./$build/tests/window_peer")
[ -z "${BENCH_OUT:-}" ] || window_args+=(--keep "$out/window")
if [ -n "${DISPLAY:-}" ]; then
  python3 scripts/window_bench.py "./$build/lumarelle" "$out/window.json" "${window_args[@]}" || true
elif command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    python3 scripts/window_bench.py "./$build/lumarelle" "$out/window.json" "${window_args[@]}" || true
else
  echo "bench: no display and no xvfb-run: no window figures"
fi

python3 - "$out" <<'EOF'
import glob, json, os, re, sys

out = sys.argv[1]
rows = []  # (benchmark, figure, unit, renderer)
found = {}  # short name: the benchmark's record, for the goals below
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def short(name):
    name = re.sub(r"/(min_time:[0-9.]+|iterations:[0-9]+|manual_time)", "", name)
    return name.replace("BM_", "")


for f in sorted(glob.glob(os.path.join(out, "[0-9]*.json")),
                key=lambda p: int(os.path.basename(p)[:-5])):
    try:
        data = json.load(open(f))
    except ValueError:
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        name = short(b["name"])
        label = b.get("label", "")
        found[name] = b
        if b.get("error_occurred"):
            rows.append((name, "skipped", b.get("error_message", ""), ""))
            continue
        seconds = b["real_time"] * scale[b.get("time_unit", "ns")]
        if "game_s_per_wall_s" in b:
            rows.append((name + " speed", "%.0f" % b["game_s_per_wall_s"],
                         "game s / wall s (%.0f game s, %.0f game s / cpu s%s)" %
                         (b["game_s"], b.get("game_s_per_cpu_s", 0),
                          "" if b["reached_end"] else ", did not reach its end"),
                         label))
            rows.append((name + " peak memory", "%.1f" % b["peak_rss_MB"], "MiB (max RSS)", label))
        elif "ratio" in b:
            rows.append((name, "%.3g" % b["ours_ms"],
                         "ms; plain SDL %.3g ms; ratio %.2f; fills %.2f screens of %.2f" %
                         (b["plain_ms"], b["ratio"], b.get("fill_screens", 0),
                          b.get("fill_all_screens", 0)), label))
        elif "limit_MB" in b:
            rows.append((name, "%.1f" % b["store_MB"],
                         "MiB held (limit %.0f MiB), %d pictures; decoded %d, then %d after "
                         "every screen again" % (b["limit_MB"], b["pictures"],
                                                 b["decoded_first_pass"],
                                                 b["decoded_both_passes"]), label))
        elif "median_ms" in b:
            rows.append((name, "%.3g" % b["median_ms"], "ms (median)", label))
        elif "median_us" in b:
            rows.append((name, "%.3g" % b["median_us"], "us (median)", label or "no drawing"))
        elif seconds >= 1e-3:
            rows.append((name, "%.3g" % (seconds * 1e3), "ms", label))
        else:
            rows.append((name, "%.3g" % (seconds * 1e6), "us", label or "no drawing"))

for f in sorted(glob.glob(os.path.join(out, "*.failed"))):
    lines = open(f).read().split("\n")
    rows.append((short(lines[1].lstrip("^").rstrip("$")), "crashed", lines[0].split("failed ")[-1],
                 ""))

window = os.path.join(out, "window.json")
game_run = None  # the whole game in the window
if os.path.exists(window):
    for name, w in json.load(open(window)).items():
        if not w.get("first_frame_only"):
            game_run = w
        what = "window, %s, %s" % (w["renderer"], name)
        first = w["first_frame_ms"]
        runs = w.get("first_frame_runs", [])
        rows.append(("Window first frame after launch", "%.0f" % first if first else "none",
                     "ms, median of %d launches (%s)" % (len(runs), ", ".join(
                         "%.0f" % r for r in runs)), what))
        if w.get("first_frame_only"):
            continue
        rows.append(("Window whole game, frame median", "%.1f" % w["p50_ms"],
                     "ms; p99 %.1f, longest %.1f; %d of %d frames over 33 ms%s" %
                     (w["p99_ms"], w["max_ms"], w["frames_over_33ms"], w["frames"],
                      "" if w["status"] == 0 else "; did not reach the end (status %d)" %
                      w["status"]), what))
        if w.get("peer_missed") is not None:
            rows.append(("Window plain SDL peer beside it", "%d" % w["peer_missed"],
                         "of %d frames late by over 33 ms; %d of the game's frames over 33 ms "
                         "fell in those moments" % (w["peer_frames"],
                                                    w["frames_over_33ms_machine"]), what))
        for s in w["screens"]:
            rows.append(("Window " + s["screen"], "%.1f" % s["p50_ms"],
                         "ms median; p99 %.1f, longest %.1f; %d of %d frames over 33 ms%s" %
                         (s["p99_ms"], s["max_ms"], s["over_33ms"], s["frames"],
                          " (%d the machine's)" % s["over_33ms_machine"]
                          if w.get("peer_missed") is not None and s["over_33ms"] else ""), what))
        for e in w["entries"]:
            rows.append(("Window entry of " + e["screen"], "%.1f" % e["ms"],
                         "ms, its longest frame (at %.2f s)" % e["t"], what))
        def whose(f):
            if w.get("peer_missed") is None:
                return ""
            return ", the machine's (the peer was late too)" if f.get("machine") else ""
        for f in w["photo_frames"]:
            rows.append(("Window photo frame, " + f["screen"], "%.1f" % f["ms"],
                         "ms at %.2f s%s" % (f["t"], whose(f)), what))
        for f in w["longest_frames"]:
            rows.append(("Window long frame, " + f["screen"], "%.1f" % f["ms"],
                         "ms at %.2f s%s" % (f["t"], whose(f)), what))
        rows.append(("Window peak memory", "%.0f" % w["peak_rss_MB"], "MiB (max RSS)", what))

width = max(len(r[0]) for r in rows) if rows else 10
uwidth = max(len(r[2]) for r in rows) if rows else 10
print()
print("%-*s  %10s  %-*s  %s" % (width, "benchmark", "figure", uwidth, "unit", "renderer"))
print("-" * (width + uwidth + 40))
for name, figure, unit, renderer in rows:
    print("%-*s  %10s  %-*s  %s" % (width, name, figure, uwidth, unit, renderer))

# The goals, each next to its figure from this run (medians where a
# benchmark repeats).
goals = []  # (goal, figure, met: True, False or None when not measured)


def each(prefix):
    return {n[len(prefix):]: b for n, b in found.items()
            if n.startswith(prefix) and not b.get("error_occurred")}


def worst(records, key, largest=True):
    if not records:
        return None, None
    pick = max if largest else min
    name = pick(records, key=lambda n: records[n][key])
    return name, records[name][key]


if game_run is None:
    goals.append(("window: the whole game, no frame over 33 ms the game causes", "not run",
                  None))
else:
    over = game_run["frames_over_33ms"]
    machine = game_run.get("frames_over_33ms_machine", 0)
    reached = game_run["status"] == 0
    if game_run.get("peer_missed") is None:
        goals.append(("window: the whole game, no frame over 33 ms the game causes",
                      "%d over 33 ms, none told apart (no peer)" % over, None))
    else:
        goals.append(("window: the whole game, no frame over 33 ms the game causes",
                      "%d over 33 ms: %d the game's, %d the machine's%s" %
                      (over, over - machine, machine, "" if reached else "; did not reach the end"),
                      reached and over - machine == 0))
    photo = [f for f in game_run["photo_frames"] if f["screen"] == "GamePlayScenceNailColouring"]
    if photo:
        longest = max(photo, key=lambda f: f["ms"])
        goals.append(("window: level 5's photo frame < 33 ms", "%.1f ms%s" %
                      (longest["ms"], " (the machine's)" if longest.get("machine") else ""),
                      longest["ms"] < 33 or bool(longest.get("machine"))))
    else:
        goals.append(("window: level 5's photo frame < 33 ms", "no photo seen", None))
    goals.append(("window: whole-game peak memory <= 180 MiB",
                  "%.0f MiB" % game_run["peak_rss_MB"], game_run["peak_rss_MB"] <= 180))

levels = {n: b for n, b in each("PlayLevel/").items() if "game_s_per_wall_s" in b}
name, speed = worst(levels, "game_s_per_wall_s", largest=False)
goals.append(("headless: every level >= 1,500 x", "slowest level %s: %.0f x" % (name, speed)
              if name else "not run", speed >= 1500 if name else None))
again = found.get("BuildAgain/L1_GamePlaySceneCollectMoney")
goals.append(("level 1 entered again <= 2 ms", "%.2f ms" % again["median_ms"] if again else
              "not run", again["median_ms"] <= 2 if again else None))
name, ms = worst(each("BuildFirst/"), "median_ms")
goals.append(("every first entry <= 20 ms, drawn", "slowest %s: %.1f ms" % (name, ms)
              if name else "not run", ms <= 20 if name else None))
loading = {n: b for n, b in each("Frame/").items() if n.startswith("L") and "fill_screens" in b}
for b in loading.values():
    b["fill_share"] = b["fill_screens"] / max(1e-9, b["fill_all_screens"])
name, share = worst(loading, "fill_share")
goals.append(("loading frames fill <= 0.5 x the old fill",
              "worst %s: %.2f x (%.2f of %.2f screens)" %
              (name, share, loading[name]["fill_screens"], loading[name]["fill_all_screens"])
              if name else "not run", share <= 0.5 if name else None))
software = {n: b for n, b in each("Frame/").items() if n.endswith("/software") and "ratio" in b}
name, ratio = worst(software, "ratio")
goals.append(("software frames <= 1.0 x the plain SDL peer", "worst %s: %.2f x" % (name, ratio)
              if name else "not run", ratio <= 1.0 if name else None))

gwidth = max(len(g[0]) for g in goals)
print()
print("%-*s  %-4s  %s" % (gwidth, "goal", "met", "figure"))
print("-" * (gwidth + 60))
for goal, figure, met in goals:
    print("%-*s  %-4s  %s" % (gwidth, goal, {True: "yes", False: "NO", None: "?"}[met], figure))
EOF
