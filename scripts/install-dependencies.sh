#!/usr/bin/env bash
# Installs everything the suite needs to build, run and test, from Debian's packages.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  libsqlite3-dev zlib1g-dev libminizip-dev libpcre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  qt6-webengine-dev libjs-leaflet
  fonts-liberation
  xvfb imagemagick
  openbox x11-utils libxcb1-dev
  qt6-gtk-platformtheme xdotool
  bindfs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
