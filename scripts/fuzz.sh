#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh smoke [TARGET...]   a few seconds each (the test suite)
#   scripts/fuzz.sh long  [TARGET...]   FUZZ_SECONDS each (default 300; make fuzz: about
#                                       an hour for the thirteen targets)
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
  *) echo "usage: scripts/fuzz.sh smoke|long [TARGET...]" >&2; exit 2 ;;
esac
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: FUZZ_SECONDS takes whole seconds" >&2; exit 2 ;;
esac

all_targets=(fuzz_start_rules fuzz_exit_rules fuzz_envelope fuzz_scene_file fuzz_particles
  fuzz_promo_answers fuzz_jni_strings fuzz_desktop_json fuzz_pictures_folder fuzz_settings_store
  fuzz_picture fuzz_sound_header fuzz_command_line)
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
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMARELLE_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log"; exit 1; }

mkdir -p "$build/artifacts"
total=$((seconds * ${#targets[@]}))
echo "fuzz: ${#targets[@]} targets, ${seconds}s each: about $(((total + 59) / 60)) min in all" \
  "(FUZZ_SECONDS=N sets the time of each)"
failed=()
for t in "${targets[@]}"; do
  seeds="tests/fuzz/corpus/$t"
  found="$build/corpus/$t"
  mkdir -p "$found"
  echo "fuzz: $t for ${seconds}s"
  if ! ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    "$build/tests/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    "$found" "$seeds" >"$build/$t.log" 2>&1; then
    tail -60 "$build/$t.log"
    failed+=("$t")
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/$t.log")
    echo "fuzz: $t: ${runs:-?} runs, ${rate:-?} a second"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
