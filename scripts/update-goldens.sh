#!/usr/bin/env bash
# Rewrites the expected reports of the golden runs (tests/golden) from the current build.
# Usage: scripts/update-goldens.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
grep -v -E '^\s*(#|$)' tests/golden/runs.txt | while read -r name args; do
    data=$(mktemp -d)
    # shellcheck disable=SC2086
    "$build/tamberlit" --headless --data-dir "$data" --resources "$build/resources" $args --report json \
        2>/dev/null >"tests/golden/$name.json"
    rm -rf "$data"
    echo "$name: $(head -c 120 "tests/golden/$name.json")..."
done
