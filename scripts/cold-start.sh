#!/usr/bin/env bash
# Cold start to the first frame: the game's figure next to the least an SDL program does to show
# one frame (build/bench/sdl-first-frame), run in turn in the same session, headless
# (--headless --frames 1 against SDL's dummy video driver) and in a window (--frames 1 under Xvfb
# with SDL's x11 driver). Two figures each, medians of the runs: the wall time from the process's
# start to the line both write once their first frame is out ("first frame done", presented in a
# window), and to the process's exit after that one frame. With BASE_BUILD (another build folder,
# say one of main), its game runs in the same turns, so a change is measured against what it
# changes under the same load (a build without the line shows only the time to exit).
# Usage: scripts/cold-start.sh [BUILD_DIR] [RUNS] [BASE_BUILD]   (build and 21 runs by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-21}"
base="${3:-}"
measure="$build/bench/run-measured"
reference="$build/bench/sdl-first-frame"
game="$build/tamberlit"
for exe in "$measure" "$reference" "$game" ${base:+"$base/tamberlit"}; do
  [[ -x "$exe" ]] || { echo "missing $exe: build first (cmake --build --preset dev)" >&2; exit 1; }
done
# At info, so the first-frame line is written whatever level the caller's shell asks for.
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy TAMBERLIT_LOG_LEVEL=info

# The median of field $1 of standard input, in milliseconds ("-" when any run lacks it).
median_ms() {
  awk -v f="$1" '{ print $f }' | sort -g |
    awk '{ v[NR] = $1; if ($1 < 0) missing = 1 } END {
      if (missing || NR == 0) printf "-"; else printf "%.1f", v[int((NR + 1) / 2)] * 1000 }'
}

# One line of figures: NAME, then the runs ("SECONDS PEAK STATUS FIRST_FRAME_SECONDS" each).
figures() { # MODE NAME RUNS REFERENCE_RUNS
  local first exit ref_first ref_exit
  first="$(median_ms 4 <<<"$3")" exit="$(median_ms 1 <<<"$3")"
  ref_first="$(median_ms 4 <<<"$4")" ref_exit="$(median_ms 1 <<<"$4")"
  awk -v m="$1" -v n="$2" -v f="$first" -v e="$exit" -v rf="$ref_first" -v re="$ref_exit" '
    function ratio(a, b) { return (a == "-" || b == "-") ? "   -" : sprintf("%.2f", a / b) }
    BEGIN { printf "%-8s %-14s first frame %7s ms (ratio %s)   exit %7s ms (ratio %s)\n", m, n, f, ratio(f, rf), e, ratio(e, re) }'
}

# One mode: "headless" or "window" (the latter needs a display). Prints a line for the game, one for
# the base when there is one, two for the reference (as it is, and told to skip X's compose table as
# the game does) and one saying what was run.
run_mode() {
  local mode="$1" data base_data game_times ref_times lean_times base_times i
  data="$(mktemp -d -t tamberlit-cold-start.XXXXXX)"
  base_data="$(mktemp -d -t tamberlit-cold-start-base.XXXXXX)"
  local game_args=(--frames 1) driver=x11 until=(--until "first frame done")
  if [[ "$mode" == headless ]]; then
    game_args=(--headless "${game_args[@]}")
    driver=dummy
  fi
  # A first run of each, not counted: it makes the data folder and warms the file cache.
  "$measure" "$game" "${game_args[@]}" --data-dir "$data" >/dev/null
  [[ -z "$base" ]] || "$measure" "$base/tamberlit" "${game_args[@]}" --data-dir "$base_data" >/dev/null
  SDL_VIDEODRIVER="$driver" "$measure" "$reference" >/dev/null
  game_times="" ref_times="" lean_times="" base_times=""
  for ((i = 0; i < runs; i++)); do
    game_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "${until[@]}" "$game" "${game_args[@]}" --data-dir "$data")"$'\n'
    ref_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "${until[@]}" "$reference")"$'\n'
    lean_times+="$(XCOMPOSEFILE=/dev/null SDL_VIDEODRIVER="$driver" "$measure" "${until[@]}" "$reference")"$'\n'
    [[ -z "$base" ]] ||
      base_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "${until[@]}" "$base/tamberlit" "${game_args[@]}" --data-dir "$base_data")"$'\n'
  done
  rm -rf "$data" "$base_data"
  game_times="${game_times%$'\n'}" ref_times="${ref_times%$'\n'}" lean_times="${lean_times%$'\n'}"
  base_times="${base_times%$'\n'}"
  if awk '$3 != 0 { bad = 1 } END { exit !bad }' <<<"$game_times"$'\n'"$ref_times"$'\n'"$lean_times${base_times:+$'\n'$base_times}"; then
    echo "$mode: a run failed (the third field is the exit status):" >&2
    printf '%s\n' "$game_times" "$ref_times" "$lean_times" "$base_times" >&2
    exit 1
  fi
  figures "$mode" tamberlit "$game_times" "$ref_times"
  [[ -z "$base" ]] || figures "$mode" base "$base_times" "$ref_times"
  figures "$mode" reference "$ref_times" "$ref_times" | sed 's/ (ratio [^)]*)//g'
  figures "$mode" lean-reference "$lean_times" "$lean_times" | sed 's/ (ratio [^)]*)//g'
  figures "$mode" tamberlit/lean "$game_times" "$lean_times"
  echo "         (medians of $runs runs; the reference is $reference, the lean reference the same told to"
  echo "         skip X's compose table as the game does, tamberlit/lean the game against it${base:+; the base $base})"
}

if [[ "${COLD_START_MODE:-}" == window ]]; then
  run_mode window
  exit 0
fi
echo "cold start to the first frame, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
run_mode headless
if [[ -n "${DISPLAY:-}" ]]; then
  run_mode window
else
  COLD_START_MODE=window xvfb-run -a -s "-screen 0 1080x1920x24" "$0" "$build" "$runs" "$base"
fi
