#!/usr/bin/env bash
# Runs the benchmarks of the optimised build and prints their table.
#
#   scripts/bench.sh                 every benchmark, then a short table
#   scripts/bench.sh --benchmark_... one plain run with Google Benchmark's options
#
# Each benchmark runs in a process of its own, so one that crashes is listed as
# such and the others still report; our renderer and plain SDL run in the same
# process, and their ratio comes from that one run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BENCH_BUILD_DIR:-build}" # another build folder for developers
cmake --build "$build" --target engine_bench lumarelle -j "$(nproc)" >/dev/null
bench="./$build/tests/engine_bench"

if [ $# -gt 0 ]; then
  exec "$bench" --benchmark_counters_tabular=true "$@"
fi

out="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-bench-XXXXXX")"
trap 'rm -rf "$out"' EXIT

# Groups of benchmarks that run in one process: the renderer pair together,
# every other benchmark alone.
mapfile -t names < <("$bench" --benchmark_list_tests | grep -v '^BM_RenderSprites')
groups=('^BM_RenderSprites')
for n in "${names[@]}"; do groups+=("^$n"); done

i=0
for g in "${groups[@]}"; do
  i=$((i + 1))
  log="$out/$i.log"
  if "$bench" --benchmark_filter="$g" --benchmark_out="$out/$i.json" \
    --benchmark_out_format=json >"$log" 2>&1; then
    echo "bench: $g done"
  else
    echo "bench: $g failed (status $?)" | tee "$out/$i.failed"
    echo "$g" >>"$out/$i.failed"
  fi
done

python3 - "$out" <<'EOF'
import glob, json, os, sys

out = sys.argv[1]
rows = []
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
times = {}


def short(name):
    name = name.replace("/min_time:0.200", "").replace("/iterations:1", "")
    return name.replace("/manual_time", "").replace("BM_", "")


for f in sorted(glob.glob(os.path.join(out, "*.json")), key=lambda p: int(os.path.basename(p)[:-5])):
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
            rows.append((name, "error", b.get("error_message", "")))
            continue
        seconds = b["real_time"] * scale[b.get("time_unit", "ns")]
        times[name] = seconds
        if name == "PlayThrough":
            rows.append(("PlayThrough game time", "%.0f" % b["game_s"], "game s"))
            rows.append(("PlayThrough speed", "%.0f" % b["game_s_per_wall_s"], "game s / wall s"))
            rows.append(("PlayThrough peak memory", "%.1f" % b["peak_rss_MB"], "MB (max RSS)"))
            rows.append(("PlayThrough reached the end", "yes" if b["reached_end"] else "no",
                         label))
            continue
        unit = "ms" if seconds >= 1e-3 else "us"
        figure = seconds / scale[unit]
        rows.append((name, "%.3g" % figure, unit + (" (placeholder)" if label == "placeholder" else "")))

for f in sorted(glob.glob(os.path.join(out, "*.failed"))):
    lines = open(f).read().split("\n")
    rows.append((short(lines[1].lstrip("^")), "crashed", lines[0].split("failed ")[-1]))

engine, plain = times.get("RenderSpritesEngine"), times.get("RenderSpritesPlainSdl")
if engine and plain:
    rows.append(("Renderer ours / plain SDL (300 sprites)", "%.2f" % (engine / plain), "ratio, same run"))

width = max(len(r[0]) for r in rows) if rows else 10
print()
print("%-*s  %12s  %s" % (width, "benchmark", "figure", "unit"))
print("-" * (width + 30))
for name, figure, unit in rows:
    print("%-*s  %12s  %s" % (width, name, figure, unit))
EOF
