#!/usr/bin/env bash
# Runs the benchmarks of the optimised build and prints their table.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target engine_bench -j "$(nproc)" >/dev/null
./build/tests/engine_bench --benchmark_counters_tabular=true "$@"
