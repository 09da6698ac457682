#!/usr/bin/env bash
# Installs the Debian packages the build and its tests need (lintian: the package test; postgresql-15:
# the API store's tests start a throwaway cluster of it; wrk: the API load bench), only when some are missing.
set -euo pipefail
need=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      libsqlite3-dev libsimdjson-dev zlib1g-dev libcurl4-openssl-dev libzip-dev libmicrohttpd-dev libsodium-dev
      libsdl2-dev libsdl2-image-dev libpng-dev libsdl2-ttf-dev libsdl2-mixer-dev libasound2-dev
      libogg-dev libtheora-dev libvorbis-dev fonts-dejavu-core fonts-noto-color-emoji
      libnotify-dev libfontconfig-dev libcli11-dev clang-format clang-tidy nlohmann-json3-dev librsvg2-bin desktop-file-utils dpkg-dev xvfb
      librsvg2-dev libcairo2-dev libpixman-1-dev libjpeg-dev lintian postgresql-15 libpq-dev wrk)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
