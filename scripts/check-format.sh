#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the house style (.clang-format at the root).
# Usage: scripts/check-format.sh        (scripts/check-format.sh --fix rewrites them instead)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "Some files are not formatted: run scripts/check-format.sh --fix" >&2
    exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
