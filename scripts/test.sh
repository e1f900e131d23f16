#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build) and runs the test suite.
# Usage: scripts/test.sh [preset]   (dev by default; asan for the sanitizer build)
# The benchmarks' short runs (ctest label "bench") are left out; `ctest --preset bench` runs them,
# and the benchmarks themselves are build/bench/*.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
scripts/setup.sh "$preset"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
# As many tests at once as the machine has cores: most of them wait on a child process or a socket.
ctest --preset "$preset" -j "$(nproc)"
