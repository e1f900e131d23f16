#!/usr/bin/env bash
# Installs the Debian packages Tamberlit needs (skipping those already present) and builds
# the project. Usage: scripts/setup.sh [preset]   (default preset: dev)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build and run
  cmake g++ pkg-config ninja-build libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libopenal-dev
  libmpg123-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev libzip-dev libminizip-dev nlohmann-json3-dev
  libsimdjson-dev libspdlog-dev libfmt-dev libcli11-dev libtweeny-dev fonts-dejavu-core
  # content tools
  libfluidsynth-dev fluid-soundfont-gm libmp3lame-dev
  # tests and development
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth mpg123 sox openssl clang-format python3
  # fuzzing (scripts/fuzz.sh)
  clang libclang-rt-dev
)

# A freshly booted machine often runs its own package upgrades first: wait for them (seconds).
LOCK_WAIT_SECONDS=1200
# The locks apt-get takes: "update" those of the package lists, the other commands dpkg's and the
# download cache's.
LISTS_LOCK='/var/lib/apt/lists/lock'
INSTALL_LOCKS='/var/lib/dpkg/lock-frontend|/var/lib/dpkg/lock|/var/cache/apt/archives/lock'

# Who holds one of the locks apt-get <command> takes, e.g. "unattended-upgr (pid 812)"; empty when
# they are free.
apt_lock_holder() {
  local locks="$INSTALL_LOCKS"
  [[ "$1" == update ]] && locks="$LISTS_LOCK"
  $SUDO lslocks -n -o PATH,COMMAND,PID 2>/dev/null |
    awk -v locks="^($locks)\$" '$1 ~ locks { print $2 " (pid " $3 ")"; exit }'
}

# Runs apt-get, waiting while another package manager holds one of apt's locks. apt waits for
# dpkg's locks by itself (DPkg::Lock::Timeout) but fails at once on the package lists' and the
# download cache's locks, so those failures are retried, quietly, until the same deadline.
apt_get() {
  local deadline=$((SECONDS + LOCK_WAIT_SECONDS)) log status holder told=""
  log="$(mktemp -t tamberlit-apt.XXXXXX.log)"
  while :; do
    holder="$(apt_lock_holder "$1")"
    if [[ -n "$holder" && -z "$told" ]]; then
      echo "waiting for another package manager to finish: $holder holds apt's lock" \
        "(at most $((LOCK_WAIT_SECONDS / 60)) minutes)..."
      told=1
    fi
    status=0
    # C locale: the lock message is matched in English.
    $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$((deadline > SECONDS ? deadline - SECONDS : 0))" "$@" 2>&1 |
      tee "$log" | sed -u '/^E: Could not get lock/d; /^E: Unable to lock/d' || status=$?
    ((status == 0)) && break
    if ! grep -q '^E: Could not get lock' "$log"; then
      rm -f "$log"
      return "$status"
    fi
    if ((SECONDS >= deadline)); then
      grep '^E: .*lock' "$log" >&2
      rm -f "$log"
      return "$status"
    fi
    sleep 5
  done
  rm -f "$log"
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# CI builds with warnings as errors; a player's build must not stop on a new compiler's warning.
werror=OFF
case "${CI:-}" in "" | 0 | false) ;; *) werror=ON ;; esac

preset="${1:-dev}"
cmake --preset "$preset" -DTAMBERLIT_WERROR="$werror" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
