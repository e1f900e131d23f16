#!/usr/bin/env bash
# Cold start to the first frame: the game's figure next to the least an SDL program does to show
# one frame (build/bench/sdl-first-frame), run in turn in the same session, headless
# (--headless --frames 1 against SDL's dummy video driver) and in a window (--frames 1 under Xvfb
# with SDL's x11 driver). Each figure is the median wall time of a process from start to exit.
# Usage: scripts/cold-start.sh [BUILD_DIR] [RUNS]   (build and 21 runs by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-21}"
measure="$build/bench/run-measured"
reference="$build/bench/sdl-first-frame"
game="$build/tamberlit"
for exe in "$measure" "$reference" "$game"; do
  [[ -x "$exe" ]] || { echo "missing $exe: build first (cmake --build --preset dev)" >&2; exit 1; }
done
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy

# The median of the first fields of standard input, in milliseconds.
median_ms() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] * 1000 }'; }

# One mode: "headless" or "window" (the latter needs a display). Prints one line.
run_mode() {
  local mode="$1" data game_times ref_times i
  data="$(mktemp -d -t tamberlit-cold-start.XXXXXX)"
  local game_args=(--frames 1 --data-dir "$data") driver=x11
  if [[ "$mode" == headless ]]; then
    game_args=(--headless "${game_args[@]}")
    driver=dummy
  fi
  # A first run of each, not counted: it makes the data folder and warms the file cache.
  "$measure" "$game" "${game_args[@]}" >/dev/null
  SDL_VIDEODRIVER="$driver" "$measure" "$reference" >/dev/null
  game_times="" ref_times=""
  for ((i = 0; i < runs; i++)); do
    game_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "$game" "${game_args[@]}")"$'\n'
    ref_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "$reference")"$'\n'
  done
  rm -rf "$data"
  if grep -qv ' 0$' <<<"${game_times}${ref_times%$'\n'}"; then
    echo "$mode: a run failed (last field is the exit status):" >&2
    printf '%s' "$game_times$ref_times" >&2
    exit 1
  fi
  local ours theirs
  ours="$(median_ms <<<"${game_times%$'\n'}")"
  theirs="$(median_ms <<<"${ref_times%$'\n'}")"
  awk -v m="$mode" -v o="$ours" -v t="$theirs" -v n="$runs" \
    'BEGIN { printf "%-8s tamberlit %7.1f ms   sdl-first-frame %7.1f ms   ratio %.2f   (medians of %d)\n", m, o, t, o / t, n }'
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
  COLD_START_MODE=window xvfb-run -a -s "-screen 0 1080x1920x24" "$0" "$build" "$runs"
fi
