#!/usr/bin/env bash
# Runs the benchmarks of the optimised build and prints their table.
#
#   scripts/bench.sh                 every benchmark, then a short table
#   scripts/bench.sh --benchmark_... one plain run with Google Benchmark's options
#
# Each figure says which renderer it used; timed figures are medians. Then the
# game in a real window (under Xvfb when there is no display): its first
# frame after launch, and the whole game played to its end panel: each
# screen's frames (median, 99th percentile, longest), the longest frames of
# the run with their screens, its memory with llvmpipe.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build}" # another build folder for developers
cmake --build "$build" --target engine_bench lumarelle -j "${JOBS:-$(nproc)}" >/dev/null
bench="./$build/tests/engine_bench"
# The game's runs keep to the build tree: a home of their own there.
# shellcheck source=scripts/own-home.sh
source scripts/own-home.sh
own_home "$build/bench-home"

if [ $# -gt 0 ]; then
  exec "$bench" --benchmark_counters_tabular=true "$@"
fi

out="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-bench-XXXXXX")"
trap 'rm -rf "$out"' EXIT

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
# reset, 10 to 30 ms here, which is the display's time, not the game's.
if [ -n "${DISPLAY:-}" ]; then
  python3 scripts/window_bench.py "./$build/lumarelle" "$out/window.json" || true
elif command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    python3 scripts/window_bench.py "./$build/lumarelle" "$out/window.json" || true
else
  echo "bench: no display and no xvfb-run: no window figures"
fi

python3 - "$out" <<'EOF'
import glob, json, os, re, sys

out = sys.argv[1]
rows = []  # (benchmark, figure, unit, renderer)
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
            rows.append((name + " peak memory", "%.1f" % b["peak_rss_MB"], "MB (max RSS)", label))
        elif "ratio" in b:
            rows.append((name, "%.3g" % b["ours_ms"],
                         "ms; plain SDL %.3g ms; ratio %.2f; fills %.2f screens of %.2f" %
                         (b["plain_ms"], b["ratio"], b.get("fill_screens", 0),
                          b.get("fill_all_screens", 0)), label))
        elif "limit_MB" in b:
            rows.append((name, "%.1f" % b["store_MB"],
                         "MB held (limit %.0f MB), %d pictures; decoded %d, then %d after "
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
if os.path.exists(window):
    for name, w in json.load(open(window)).items():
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
        for s in w["screens"]:
            rows.append(("Window " + s["screen"], "%.1f" % s["p50_ms"],
                         "ms median; p99 %.1f, longest %.1f; %d of %d frames over 33 ms" %
                         (s["p99_ms"], s["max_ms"], s["over_33ms"], s["frames"]), what))
        for e in w["entries"]:
            rows.append(("Window entry of " + e["screen"], "%.1f" % e["ms"],
                         "ms, its longest frame (at %.2f s)" % e["t"], what))
        for f in w["photo_frames"]:
            rows.append(("Window photo frame, " + f["screen"], "%.1f" % f["ms"],
                         "ms at %.2f s" % f["t"], what))
        for f in w["longest_frames"]:
            rows.append(("Window long frame, " + f["screen"], "%.1f" % f["ms"],
                         "ms at %.2f s" % f["t"], what))
        rows.append(("Window peak memory", "%.0f" % w["peak_rss_MB"], "MB (max RSS)", what))

width = max(len(r[0]) for r in rows) if rows else 10
uwidth = max(len(r[2]) for r in rows) if rows else 10
print()
print("%-*s  %10s  %-*s  %s" % (width, "benchmark", "figure", uwidth, "unit", "renderer"))
print("-" * (width + uwidth + 40))
for name, figure, unit, renderer in rows:
    print("%-*s  %10s  %-*s  %s" % (width, name, figure, uwidth, unit, renderer))
EOF
