#!/usr/bin/env bash
# How fast a headless run plays a song: the song's length over the wall time of
# `tamberlit --headless --song N --autoplay`, process start and exit included, next to the mpg123
# command decoding the same MP3 alone. Both are timed in turns in the same run and the medians
# are given, so a busy machine slows both alike.
# Usage: scripts/bench-headless.sh [song level] [runs] [build folder]   (defaults: 18, 15, build)
set -euo pipefail
cd "$(dirname "$0")/.."
level="${1:-18}"
runs="${2:-15}"
build="${3:-build}"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
command -v mpg123 >/dev/null || { echo "mpg123 is missing: scripts/setup.sh installs it" >&2; exit 1; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
game=("$build/tamberlit" --headless --data-dir "$data" --resources "$build/resources" --song "$level" --autoplay
  --report json)

# The song's chart is named after its title (src/catalogue/SongTable.hpp); the chart names its MP3,
# and the content tool gives the clip's exact length as the game counts it.
title=$("${game[@]}" 2>/dev/null | python3 -c 'import json, sys; print(json.load(sys.stdin)["title"])')
chart=$(find "$build/resources/" -name "${title}Inst.chart.json" | head -n 1)
[[ -n "$chart" ]] || { echo "no chart for song $level ($title)" >&2; exit 1; }
mp3="$(dirname "$chart")/$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["audio"])' "$chart")"
seconds=$("$build/tools/tamberlit-content" inspect "$chart" | sed -n 's/.*duration \([0-9.]*\) s audio.*/\1/p')

python3 - "$runs" "$seconds" "$mp3" "${game[@]}" <<'PY'
import statistics, subprocess, sys, time
runs, seconds, mp3, game = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4:]
commands = {"tamberlit --headless": game, "mpg123 -t (decode only)": ["mpg123", "-q", "-t", mp3]}
times = {name: [] for name in commands}
for _ in range(runs):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[name].append(time.perf_counter() - start)
print(f"song {mp3}: {seconds:.2f} s of audio; medians of {runs} runs each")
for name, values in times.items():
    median = statistics.median(values)
    print(f"  {name:24s} {median * 1000:7.1f} ms  {seconds / median:6.0f}x real time")
PY
