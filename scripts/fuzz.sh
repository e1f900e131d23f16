#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for SECONDS (default 60)
# from its committed seeds, all at once, one process each. Prints each target's executions;
# fails when one found a crash, a sanitizer report, a leak or a time-out (the input is kept in
# build-fuzz/findings/TARGET/).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: chart settings mode_record bundle decipher mp3)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(chart settings mode_record bundle decipher mp3)

scripts/setup.sh fuzz

# The longest input worth trying, per target: a chart deep enough to test the nesting limit, a
# bundle or song a few frames long; a mode record is short.
declare -A MAX_LEN=([chart]=200000 [settings]=65536 [mode_record]=4096 [bundle]=65536 [decipher]=65536 [mp3]=65536)
# The JSON readers get JSON's tokens and their keys.
declare -A DICT=([chart]=fuzz/json.dict [settings]=fuzz/json.dict [mode_record]=fuzz/json.dict)

work="build-fuzz/runs"
rm -rf "$work"
mkdir -p "$work"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "build-fuzz/findings/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/corpus/"
  # The seeds stay as committed: new inputs go to the run's own copy.
  dict=()
  [[ -n ${DICT[$t]:-} ]] && dict=(-dict="${DICT[$t]}")
  build-fuzz/fuzz/fuzz_"$t" "$work/$t/corpus" "${dict[@]}" -max_total_time="$seconds" -max_len="${MAX_LEN[$t]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" \
    >"$work/$t.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || echo '?')"
  echo "fuzz_$t: $status, $runs executions in ${seconds} s"
  if [[ $status == FAILED ]]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$work/$t.log" | head -5 | sed 's/^/    /'
  fi
done
exit "$failed"
