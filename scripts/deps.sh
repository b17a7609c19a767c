#!/usr/bin/env bash
# The one list of Debian packages the project needs. Installs what is missing
# (as root through apt-get); otherwise prints the command to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  libglm-dev nlohmann-json3-dev libstb-dev
  libopenal-dev libvorbis-dev sox
  libtweeny-dev libbullet-dev
  fonts-dejavu-core
  xvfb xauth
  clang libclang-rt-14-dev clang-format
  emscripten node-acorn chromium pngquant fonttools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "deps: run as root: apt-get install -y ${missing[*]}" >&2
  exit 1
fi
