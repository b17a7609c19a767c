#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, stampede.js,
# stampede.wasm and stampede.data (the assets). Uses Debian's Emscripten and
# nothing from the network (no Emscripten ports). Prints the build time and
# the size a browser downloads.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/deps.sh

# Emscripten's JS optimiser needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

site="$root/build-web"
started=$(date +%s)
emcmake cmake -S "$root" -B "$site/cmake" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DSTAMPEDE_TESTS=OFF -DSTAMPEDE_BENCH=OFF -DSTAMPEDE_SDL=OFF -DSTAMPEDE_FUZZ=OFF \
  -DSTAMPEDE_WEB_SITE="$site" >/dev/null
cmake --build "$site/cmake" -j"${JOBS:-$(nproc)}" --target stampede_web
elapsed=$(( $(date +%s) - started ))

bytes=0
for f in index.html stampede.js stampede.wasm stampede.data; do
  [ -f "$site/$f" ] || { echo "build-web: $f is missing" >&2; exit 1; }
  bytes=$(( bytes + $(stat -c %s "$site/$f") ))
done
printf "build-web: built in %ds; transfer %d bytes (%s MB) in %s\n" \
  "$elapsed" "$bytes" "$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1048576 }')" "$site"
if [ "$bytes" -ge $(( 8 * 1024 * 1024 )) ]; then
  echo "build-web: the transfer is over 8 MB" >&2
  exit 1
fi
