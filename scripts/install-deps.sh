#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, only when one is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libpng-dev libjpeg-dev libvorbisidec-dev libvorbis-dev libboost-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libxmp-dev libmpg123-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core ccache
  librsvg2-dev libcairo2-dev wamerican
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

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq >/dev/null
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
