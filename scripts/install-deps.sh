#!/usr/bin/env bash
# Installs every system package the build, the tests and the player need. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit-5.1-dev
  libsqlite3-dev sqlite3
  libpcre2-dev
  zlib1g-dev zip unzip
  libmbedtls-dev ca-certificates openssl curl
  nlohmann-json3-dev
  libcairo2-dev libpng-dev libjpeg-dev
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-dejavu-extra
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  libsdl2-mixer-dev sox
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
