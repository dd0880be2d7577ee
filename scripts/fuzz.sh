#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh smoke [TARGET...]   a few seconds each (the test suite)
#   scripts/fuzz.sh long  [TARGET...]   FUZZ_SECONDS each (default 300; make fuzz: 300 s a
#                                       target, one at a time, about 70 min)
#   scripts/fuzz.sh build [TARGET...]   only build them (make test, before the suite)
#
# JOBS (default: every core) is both the build's jobs and, in the smoke run,
# how many targets run at once; the long run takes one target at a time.
#
# Each target starts from its committed corpus (tests/fuzz/corpus/<target>/,
# only read) and keeps what it finds in build-fuzz/corpus/<target>/. A crash
# leaves its input in build-fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-smoke}"
shift || true
case "$mode" in
  smoke) seconds="${FUZZ_SECONDS:-4}" ;;
  long) seconds="${FUZZ_SECONDS:-300}" ;;
  build) seconds=0 ;;
  *) echo "usage: scripts/fuzz.sh smoke|long|build [TARGET...]" >&2; exit 2 ;;
esac
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: FUZZ_SECONDS takes whole seconds" >&2; exit 2 ;;
esac
jobs="${JOBS:-$(nproc)}"
case "$jobs" in
  '' | 0 | *[!0-9]*) echo "fuzz: JOBS takes a whole number of jobs" >&2; exit 2 ;;
esac

all_targets=(fuzz_start_rules fuzz_exit_rules fuzz_envelope fuzz_scene_file fuzz_particles
  fuzz_promo_answers fuzz_jni_strings fuzz_desktop_json fuzz_pictures_folder fuzz_settings_store
  fuzz_picture fuzz_replay fuzz_sound_header fuzz_command_line)
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do
    case " ${all_targets[*]} " in
      *" $t "*) targets+=("$t") ;;
      *) echo "fuzz: no target $t (have: ${all_targets[*]})" >&2; exit 2 ;;
    esac
  done
else
  targets=("${all_targets[@]}")
fi

build=build-fuzz
mkdir -p "$build"
# One build at a time, also when two suites run side by side.
exec 9>"$build/.fuzz-lock"
flock 9

# The install script brings clang-14 and its libFuzzer runtime.
if command -v clang++-14 >/dev/null; then
  cc=clang-14 cxx=clang++-14
else
  cc=clang cxx=clang++
fi
# Configured every time (a few seconds once cached): a tree made before a
# target was added would otherwise not know it.
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMARELLE_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
else
  cmake -S . -B "$build" >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" --target "${targets[@]}" -j "$jobs" >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log"; exit 1; }
[ "$mode" = build ] && exit 0

mkdir -p "$build/artifacts"
total=$((seconds * ${#targets[@]}))
[ "$mode" = long ] &&
  echo "fuzz: ${#targets[@]} targets, ${seconds}s each: about $(((total + 59) / 60)) min in all" \
    "(FUZZ_SECONDS=N sets the time of each)"
# One target; its log is printed only when it fails.
run_target() {
  local t="$1" seeds="tests/fuzz/corpus/$1" found="$build/corpus/$1"
  mkdir -p "$found"
  if ! ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    "$build/tests/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$found" "$seeds" >"$build/$t.log" 2>&1; then
    echo "fuzz: $t FAILED after up to ${seconds}s:"
    tail -60 "$build/$t.log"
    return 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/$t.log")
  echo "fuzz: $t ran ${seconds}s: ${runs:-?} runs, ${rate:-?} a second"
}

# The smoke run takes JOBS targets at once; the long run one at a time, each
# with the whole machine's attention.
at_once=1
[ "$mode" = smoke ] && at_once="$jobs"
failed=()
pids=()
names=()
wait_first() {
  if ! wait "${pids[0]}"; then failed+=("${names[0]}"); fi
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
for t in "${targets[@]}"; do
  [ ${#pids[@]} -ge "$at_once" ] && wait_first
  run_target "$t" &
  pids+=($!)
  names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do wait_first; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
