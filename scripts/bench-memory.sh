#!/usr/bin/env bash
# Peak memory (resident, VmHWM) of a song played in the window, with SDL's offscreen driver and
# OpenAL's null output so no display or sound card is needed, next to the bound it is held to in
# the same run: the headless run's peak (no window, no audio output) plus the song's MP3 and its
# decoded PCM (a bound from when the PCM was held once). The window's own cost (SDL, its surfaces, fonts) is shown apart: the
# menu alone in the window, and the song's share over it (the music streams, so its PCM is not held).
# Usage: scripts/bench-memory.sh [song level] [frames] [build folder]   (defaults: 18, 6000, build)
# The window runs in real time: 6000 frames are about 100 s, the whole of song 18.
set -euo pipefail
cd "$(dirname "$0")/.."
level="${1:-18}"
frames="${2:-6000}"
build="${3:-build}"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
command -v mpg123 >/dev/null || { echo "mpg123 is missing: scripts/setup.sh installs it" >&2; exit 1; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# The first five words are the game without a song: the menu.
game=("$build/tamberlit" --data-dir "$data" --resources "$build/resources" --song "$level" --autoplay --report json)

# The song's chart is named after its title (src/catalogue/SongTable.hpp); the chart names its MP3.
title=$("${game[@]}" --headless 2>/dev/null | python3 -c 'import json, sys; print(json.load(sys.stdin)["title"])')
chart=$(find "$build/resources/" -name "${title}Inst.chart.json" | head -n 1)
[[ -n "$chart" ]] || { echo "no chart for song $level ($title)" >&2; exit 1; }
mp3="$(dirname "$chart")/$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["audio"])' "$chart")"

python3 - "$frames" "$mp3" "${game[@]}" <<'PY'
import os, subprocess, sys
frames, mp3, game = sys.argv[1], sys.argv[2], sys.argv[3:]
MIB = 1024 * 1024

def peak(command, env):
    """Peak resident memory of one process, in bytes (Linux gives ru_maxrss in KiB)."""
    child = subprocess.Popen(command, env={**os.environ, **env}, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {status}")
    return usage.ru_maxrss * 1024

window = peak(game + ["--frames", frames], {"SDL_VIDEODRIVER": "offscreen"})
menu = peak(game[:5] + ["--frames", "600"], {"SDL_VIDEODRIVER": "offscreen"})
headless = peak(game + ["--headless"], {})
pcm = len(subprocess.run(["mpg123", "-q", "-s", mp3], capture_output=True, check=True).stdout)
size = os.path.getsize(mp3)
bound = headless + size + pcm
print(f"song {mp3}: MP3 {size / MIB:.1f} MiB, decoded PCM {pcm / MIB:.1f} MiB")
print(f"  window, {frames} frames     {window / MIB:6.1f} MiB peak")
print(f"  headless, whole song    {headless / MIB:6.1f} MiB peak")
print(f"  window, menu alone      {menu / MIB:6.1f} MiB peak; the song adds {(window - menu) / MIB:.1f} MiB "
      f"(its MP3 and PCM: {(size + pcm) / MIB:.1f} MiB)")
print(f"  bound (headless + MP3 + PCM once) {bound / MIB:6.1f} MiB; the window is {(window - bound) / MIB:+.1f} MiB off it")
PY
