#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, only when one is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libpng-dev libjpeg-dev libopenjp2-7 libopenjp2-7-dev libopenjp2-tools libvorbisidec-dev libvorbis-dev libboost-dev
  libsdl2-dev libx11-dev libxss-dev libdbus-1-dev libfreetype-dev libfontconfig-dev libxmp-dev libmpg123-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core ccache mold
  librsvg2-dev libcairo2-dev wamerican
  xvfb openbox x11-utils xdotool imagemagick dbus-daemon
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# Another install may hold the package manager's lock: wait for it, up to ten minutes
# in all, instead of failing at once.
lock_deadline=$((SECONDS + 600))
apt_get() {
  local err
  err=$(mktemp)
  while true; do
    if "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=60 "$@" >/dev/null 2>"$err"; then
      rm -f "$err"
      return 0
    fi
    if grep -q -E "Could not get lock|Unable to acquire|Unable to lock" "$err" && [ "$SECONDS" -lt "$lock_deadline" ]; then
      echo "Waiting for the package manager's lock..." >&2
      sleep 5
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return 1
  done
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
