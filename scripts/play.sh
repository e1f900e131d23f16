#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build), serves the generated content tree on a free
# loopback port in the background, and opens the game pointed at it; the server stops when the game
# ends. Extra arguments go to the game (e.g. --frames 600 --data-dir /tmp/play).
# TAMBERLIT_CONTENT_PORT fixes the server's port instead of letting it pick a free one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev

server_pid=""
stop_server() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
trap stop_server EXIT

if [[ -x build/tools/tamberlit-content && -d build/content ]]; then
  server_log="$(mktemp -t tamberlit-content-server.XXXXXX.log)"
  build/tools/tamberlit-content serve build/content --port "${TAMBERLIT_CONTENT_PORT:-0}" >"$server_log" 2>&1 &
  server_pid=$!
  # The game fetches trailers from its first frames, so it must not start before the server
  # listens: wait (at most 10 s) for the address the server prints once it is bound.
  url=""
  for _ in $(seq 100); do
    url="$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$server_log" | head -n 1 || true)"
    [[ -n "$url" ]] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -n "$url" ]]; then
    echo "content server at $url (log: $server_log)"
    export TAMBERLIT_CONTENTBASEURL="$url"
  else
    echo "the content server did not start (see $server_log); playing without downloads" >&2
    stop_server
  fi
else
  echo "no content tree in build/content; playing without downloads" >&2
fi

build/tamberlit --resources build/resources "$@"
