#!/usr/bin/env python3
"""Plays songs with the autoplay bot in the window (Xvfb, X11 video, OpenAL's null output) and
headless, in the same run, and prints how far the notes cross the line from their music in each,
and whether the bot hit every player note.

Usage: scripts/window-sync.py [--build DIR] [-j N] [--songs 1 7 18 | --all] [--modes normal hard]
                              [--repeat N]

The crossing error is the run report's "sync" (docs/run-report.md): for every player note, the
music's time as the crosshair line reached it minus the note's time. The field follows the music's
smoothed clock, so in the window that figure only shows the field keeping to the clock; the
report's "outputSync" measures the same crossings against what OpenAL itself reported, and that is
the one held to the targets. The window has no end of its own, so it runs for the headless run's
game time at the highest frame rate it can reach, plus a margin. Exit status 1 when a window run
misses the targets: its output mean within 1 ms of the headless mean, its output maximum within
5 ms of the headless maximum, and every player note hit (perfect or bad) without a loss.
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

MEAN_TOLERANCE_MS = 1.0
MAX_TOLERANCE_MS = 5.0
# The window paces itself to 60 fps; a frame is never taken shorter than 1/62.5 s of game time
# here, so this many frames per second of the headless run are always enough.
WINDOW_FRAMES_PER_SECOND = 63
MARGIN_FRAMES = 120
RUN_TIMEOUT_SECONDS = 900
DEFAULT_SONGS = [1, 2, 7, 12, 18]
MODES = ["normal", "hard", "expert"]
CATALOGUE_SONGS = 18

_displays_lock = threading.Lock()
_displays_taken = set()
_display_base = 400 + random.randrange(0, 50) * 10


def free_display():
    """A display number no X server on this machine uses, kept for this script until released."""
    with _displays_lock:
        n = _display_base
        while n in _displays_taken or os.path.exists(f"/tmp/.X{n}-lock"):
            n += 1
        _displays_taken.add(n)
        return n


def release_display(n):
    with _displays_lock:
        _displays_taken.discard(n)


def run_report(cmd, env):
    """The JSON report a run printed, or None (the reason on stderr)."""
    try:
        done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=RUN_TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return None, "timed out"
    for line in reversed(done.stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line), ""
    return None, f"exit {done.returncode}: {(done.stderr.strip().splitlines() or [''])[-1]}"


def play(build, song, mode, window, frames=None):
    env = dict(os.environ, ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryDirectory(prefix="tamberlit-sync-") as data:
        args = [os.path.join(build, "tamberlit"), "--data-dir", data, "--resources",
                os.path.join(build, "resources"), "--song", str(song), "--mode", mode, "--autoplay",
                "--report", "json"]
        if not window:
            return run_report(args + ["--headless"], env)
        env["SDL_VIDEODRIVER"] = "x11"
        for _ in range(3):  # another X server may take the display between the look and the start
            display = free_display()
            try:
                report, why = run_report(["xvfb-run", "-n", str(display), "-s", "-screen 0 1280x1024x24"] + args +
                                         ["--frames", str(frames)], env)
            finally:
                release_display(display)
            if report:
                return report, why
        return None, why


def hit_every_note(r):
    """Completed, and every player note judged (perfect or bad) rather than missed."""
    return r["state"] == "LEVELCOMPLETED" and r["perfect"] + r["bad"] == r["playerNotes"]


def one(build, song, mode):
    headless, why = play(build, song, mode, window=False)
    if not headless:
        return song, mode, None, None, "headless: " + why
    frames = math.ceil(headless["seconds"] * WINDOW_FRAMES_PER_SECOND) + MARGIN_FRAMES
    window, why = play(build, song, mode, window=True, frames=frames)
    return song, mode, headless, window, "" if window else "window: " + why


def load():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default="build")
    p.add_argument("-j", type=int, default=4, help="runs at once (at most 6 on a shared machine)")
    p.add_argument("--songs", type=int, nargs="+", default=DEFAULT_SONGS)
    p.add_argument("--all", action="store_true", help=f"every song ({CATALOGUE_SONGS}) in every mode")
    p.add_argument("--modes", nargs="+", choices=MODES, default=MODES)
    p.add_argument("--repeat", type=int, default=1)
    a = p.parse_args()
    songs = list(range(1, CATALOGUE_SONGS + 1)) if a.all else a.songs
    jobs = [(s, m) for _ in range(a.repeat) for m in a.modes for s in songs]
    print(f"{len(jobs)} runs, {a.j} at once; load average at start {load()}", flush=True)
    header = (f"{'song':>4} {'mode':<6} | {'headless mean':>13} {'max':>6} | {'window clock':>12} {'max':>6} | "
              f"{'output mean':>11} {'max':>6} | {'d mean':>6} {'d max':>6} | {'notes':>5} {'bad':>3} {'miss':>4} state")
    print(header)
    print("-" * len(header), flush=True)
    failures = 0
    deltas = []
    with ThreadPoolExecutor(max_workers=max(1, a.j)) as pool:
        for song, mode, h, w, why in pool.map(lambda job: one(a.build, *job), jobs):
            if not w:
                failures += 1
                print(f"{song:>4} {mode:<6} | {why}", flush=True)
                continue
            hs, ws, wo = h["sync"], w["sync"], w["outputSync"]
            d_mean = wo["meanMs"] - hs["meanMs"]
            d_max = wo["maxAbsMs"] - hs["maxAbsMs"]
            deltas.append((d_mean, d_max))
            ok = abs(d_mean) <= MEAN_TOLERANCE_MS and d_max <= MAX_TOLERANCE_MS and hit_every_note(w)
            failures += 0 if ok else 1
            missed = w["playerNotes"] - w["perfect"] - w["bad"]
            print(f"{song:>4} {mode:<6} | {hs['meanMs']:>13.3f} {hs['maxAbsMs']:>6.2f} | {ws['meanMs']:>12.3f} "
                  f"{ws['maxAbsMs']:>6.2f} | {wo['meanMs']:>11.3f} {wo['maxAbsMs']:>6.2f} | {d_mean:>6.2f} "
                  f"{d_max:>6.2f} | {w['playerNotes']:>5} {w['bad']:>3} "
                  f"{missed:>4} {w['state']}{'' if ok else '  <-'}", flush=True)
    if deltas:
        means = sorted(abs(d) for d, _ in deltas)
        maxes = sorted(m for _, m in deltas)
        print(f"window output - headless: |mean| median {means[len(means) // 2]:.2f} ms, worst {means[-1]:.2f} ms; "
              f"max median {maxes[len(maxes) // 2]:.2f} ms, worst {maxes[-1]:.2f} ms")
    print(f"{len(jobs) - failures} of {len(jobs)} runs on target; load average at end {load()}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
