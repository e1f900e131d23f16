#!/usr/bin/env bash
# Cold start to the first frame: the game's figure next to the least an SDL program does to show
# one frame (build/bench/sdl-first-frame), run in turn in the same session, headless
# (--headless --frames 1 against SDL's dummy video driver) and in a window (--frames 1 under Xvfb
# with SDL's x11 driver). Each figure is the median wall time of a process from start to exit.
# With BASE_BUILD (another build folder, say one of main), its game runs in the same turns, so a
# change is measured against what it changes under the same load.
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
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy

# The median of the first fields of standard input, in milliseconds.
median_ms() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] * 1000 }'; }

# One mode: "headless" or "window" (the latter needs a display). Prints one line (two with a base).
run_mode() {
  local mode="$1" data base_data game_times ref_times base_times i
  data="$(mktemp -d -t tamberlit-cold-start.XXXXXX)"
  base_data="$(mktemp -d -t tamberlit-cold-start-base.XXXXXX)"
  local game_args=(--frames 1) driver=x11
  if [[ "$mode" == headless ]]; then
    game_args=(--headless "${game_args[@]}")
    driver=dummy
  fi
  # A first run of each, not counted: it makes the data folder and warms the file cache.
  "$measure" "$game" "${game_args[@]}" --data-dir "$data" >/dev/null
  [[ -z "$base" ]] || "$measure" "$base/tamberlit" "${game_args[@]}" --data-dir "$base_data" >/dev/null
  SDL_VIDEODRIVER="$driver" "$measure" "$reference" >/dev/null
  game_times="" ref_times="" base_times=""
  for ((i = 0; i < runs; i++)); do
    game_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "$game" "${game_args[@]}" --data-dir "$data")"$'\n'
    ref_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "$reference")"$'\n'
    [[ -z "$base" ]] ||
      base_times+="$(SDL_VIDEODRIVER="$driver" "$measure" "$base/tamberlit" "${game_args[@]}" --data-dir "$base_data")"$'\n'
  done
  rm -rf "$data" "$base_data"
  if grep -qv ' 0$' <<<"${game_times}${base_times}${ref_times%$'\n'}"; then
    echo "$mode: a run failed (last field is the exit status):" >&2
    printf '%s' "$game_times$base_times$ref_times" >&2
    exit 1
  fi
  local ours theirs
  ours="$(median_ms <<<"${game_times%$'\n'}")"
  theirs="$(median_ms <<<"${ref_times%$'\n'}")"
  awk -v m="$mode" -v o="$ours" -v t="$theirs" -v n="$runs" \
    'BEGIN { printf "%-8s tamberlit %7.1f ms   sdl-first-frame %7.1f ms   ratio %.2f   (medians of %d)\n", m, o, t, o / t, n }'
  if [[ -n "$base" ]]; then
    awk -v m="$mode" -v b="$(median_ms <<<"${base_times%$'\n'}")" -v t="$theirs" -v p="$base" \
      'BEGIN { printf "%-8s base      %7.1f ms   sdl-first-frame %7.1f ms   ratio %.2f   (%s)\n", m, b, t, b / t, p }'
  fi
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
