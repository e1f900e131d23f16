#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build), serves the generated content tree on a
# loopback port in the background, and opens the game pointed at it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev
port="${TAMBERLIT_CONTENT_PORT:-8765}"
server_pid=""
if [[ -x build/tools/tamberlit-content && -d build/content ]]; then
  build/tools/tamberlit-content serve build/content --port "$port" >/tmp/tamberlit-content-server.log 2>&1 &
  server_pid=$!
  trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true' EXIT
  export TAMBERLIT_CONTENTBASEURL="http://127.0.0.1:${port}/"
fi
build/tamberlit --resources build/resources "$@"
