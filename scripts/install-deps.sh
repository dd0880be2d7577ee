#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools need, only
# when something is missing. Runs apt-get as root directly, through sudo
# otherwise. Safe to run again and again: with everything present it only
# checks and returns.
#
#   scripts/install-deps.sh                 the game and its tests
#   scripts/install-deps.sh --only P...     just the packages named (tools)
set -euo pipefail

if [ "${1:-}" = "--only" ]; then
  shift
  packages=("$@")
else
# libsdl2-image-dev is for the tests and benchmarks alone (they read pictures
# back with it); the game itself reads and writes its PNGs with libpng,
# inflates plain ones whole with libdeflate and deflates its photos with zlib.
packages=(
  build-essential cmake pkg-config ninja-build clang-14 clang-format libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libpng-dev libdeflate-dev zlib1g-dev
  libjansson-dev libcurl4-openssl-dev libsqlite3-dev libtinyxml2-dev libbox2d-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  openjdk-17-jdk-headless
  nginx-light python3 python3-pil
  fonts-dejavu-core xvfb xauth
)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
