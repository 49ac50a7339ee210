#!/usr/bin/env bash
# Installs every system package the build, the tests and the player need, and fetches the LuaJIT
# source the build compiles (scripts/fetch-luajit-source.sh). Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev patch
  luajit  # the baseline of bench/lua_compute
  nginx-light  # the baseline of bench/page_server and bench/http_client
  chromium  # the real browser of tests/browser
  librsvg2-bin  # the baseline of bench/svg
  libsqlite3-dev sqlite3
  libpcre2-dev
  zlib1g-dev zip unzip python3 tzdata
  libmbedtls-dev ca-certificates openssl curl
  nlohmann-json3-dev
  clang-format  # tools/format/check-format.sh, run by the suite
  libcairo2-dev libpng-dev libjpeg-dev
  libfreetype-dev libharfbuzz-dev libfribidi-dev fonts-dejavu-core fonts-dejavu-extra
  libfontconfig-dev  # fonts by family name and by the characters they hold
  fonts-noto-core fonts-wqy-microhei  # named and CJK faces of the text tests
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  libsdl2-mixer-dev sox
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev  # video, opened at run time
  ffmpeg  # makes the test clips and is the baseline of bench/video
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/fetch-luajit-source.sh"
