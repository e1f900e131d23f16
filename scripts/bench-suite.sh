#!/usr/bin/env bash
# The default test run's wall time, as scripts/test.sh runs it (every test but the benchmarks'
# short runs, as many at once as the machine has cores), next to what it leaves out: one run of
# the benchmarks' short runs (ctest label "bench"). Each turn runs the suite twice: with CTest's
# record of earlier runs, which lets it start the longest tests first (a developer's tree), and
# without it (a fresh clone, as in CI); the record is put back after. With BASE_BUILD (another
# build folder, say one of main), its suite runs in the same turns, so a change is measured
# against what it changes under the same load. Medians of the turns; the build must be current.
# Usage: scripts/bench-suite.sh [BUILD_DIR] [RUNS] [BASE_BUILD]   (build and 3 turns by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-3}"
base="${3:-}"
for dir in "$build" ${base:+"$base"}; do
  [[ -f "$dir/CTestTestfile.cmake" ]] || { echo "no tests in $dir: build first (cmake --build --preset dev)" >&2; exit 1; }
done
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
jobs="$(nproc)"
log="$(mktemp -t tamberlit-bench-suite.XXXXXX)"
trap 'rm -f "$log"' EXIT

# Seconds of one run of the tests of build folder $1 with ctest arguments $3...; "record" in $2
# keeps CTest's timings of earlier runs, "fresh" hides them for the run. Exits on a failing test.
timed_run() {
  local dir="$1" kind="$2" costs saved="" start end
  shift 2
  costs="$dir/Testing/Temporary/CTestCostData.txt"
  if [[ "$kind" == fresh && -f "$costs" ]]; then
    saved="$(mktemp -t tamberlit-ctest-costs.XXXXXX)"
    mv "$costs" "$saved"
  fi
  start="$(date +%s.%N)"
  if ! ctest --test-dir "$dir" --output-on-failure "$@" >"$log" 2>&1; then
    [[ -z "$saved" ]] || mv "$saved" "$costs"
    echo "tests failed in $dir:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  end="$(date +%s.%N)"
  [[ -z "$saved" ]] || mv "$saved" "$costs"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }'
}

# The median of the numbers on standard input, and all of them in the order they were run.
summary() {
  local values
  values="$(cat)"
  sort -g <<<"$values" | awk '{ v[NR] = $1 } END { printf "%6.2f s", v[int((NR + 1) / 2)] }'
  printf "   (%s)" "$(tr '\n' ' ' <<<"$values" | sed 's/ $//')"
}

declare -A times
trees=("$build" ${base:+"$base"})
# One run of each not counted: it builds CTest's record where there is none yet.
for dir in "${trees[@]}"; do timed_run "$dir" record -LE bench -j "$jobs" >/dev/null; done
for ((i = 0; i < runs; i++)); do
  for dir in "${trees[@]}"; do
    times["$dir record"]+="$(timed_run "$dir" record -LE bench -j "$jobs")"$'\n'
    times["$dir fresh"]+="$(timed_run "$dir" fresh -LE bench -j "$jobs")"$'\n'
  done
done
benchmarks="$(timed_run "$build" record -L bench -j "$jobs")"

tests="$(ctest --test-dir "$build" -N -LE bench | awk '/^Total Tests:/ { print $3 }')"
echo "default test run of $build: $tests tests, $jobs at once; medians of $runs turns"
for dir in "${trees[@]}"; do
  name="$dir"
  [[ "$dir" == "$build" ]] || name="base $dir"
  printf "  %-28s %-22s %s\n" "$name" "with earlier timings" "$(sed '/^$/d' <<<"${times["$dir record"]}" | summary)"
  printf "  %-28s %-22s %s\n" "" "without them (fresh)" "$(sed '/^$/d' <<<"${times["$dir fresh"]}" | summary)"
done
printf "  %-51s %6.2f s, left out of the default run\n" "the benchmarks' short runs" "$benchmarks"
