#!/usr/bin/env bash
# Installs the Debian packages Tamberlit needs (skipping those already present) and builds
# the project. Usage: scripts/setup.sh [preset]   (default preset: dev)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build and run
  cmake g++ pkg-config ninja-build libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libopenal-dev
  libmpg123-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev libzip-dev nlohmann-json3-dev
  libspdlog-dev libfmt-dev libcli11-dev libtweeny-dev fonts-dejavu-core
  # content tools
  libfluidsynth-dev fluid-soundfont-gm libmp3lame-dev
  # tests and development
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth mpg123 sox openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

preset="${1:-dev}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
