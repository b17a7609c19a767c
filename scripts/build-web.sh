#!/usr/bin/env bash
# Builds the browser version into build-web/site/: the page, the manifest and
# icons, the service worker, the game's hashed stampede.*.js/.wasm/.data, and a
# .gz beside each file. Uses Debian's Emscripten and nothing from the network
# but the npm registry (Workbox, pinned by apps/web/package-lock.json).
# Prints the build time and what a first visit downloads. JOBS=N limits the
# compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/deps.sh

# Emscripten's JS optimiser needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

out="$root/build-web"
jobs=${JOBS:-$(nproc)}
started=$(date +%s)

# The glyphs the game's font atlas bakes (printable ASCII), and Latin-1 so that
# a label with an accent still draws; everything else of the font is dropped.
font_glyphs="U+0020-007E,U+00A0-00FF"

# Pictures keep their size and name (sprite names are save keys) and become
# 256-colour PNGs with full alpha, which look the same at phone size.
quantize_one() {  # source, destination
  local code=0
  pngquant --force --strip --skip-if-larger --output "$2" -- "$1" 2>/dev/null || code=$?
  # 98/99: the palette would not be smaller or good enough; the original stays.
  if [ "$code" -ne 0 ]; then
    [ "$code" -eq 98 ] || [ "$code" -eq 99 ] || echo "build-web: pngquant failed on $1 ($code); kept as is" >&2
    cp "$1" "$2"
  fi
}
export -f quantize_one

subset_font() {  # source, destination
  local log
  log=$(mktemp)
  if ! pyftsubset "$1" --unicodes="$font_glyphs" --no-hinting --desubroutinize --layout-features= \
      --name-IDs='*' --name-legacy --name-languages='*' --notdef-outline --output-file="$2" 2>"$log"; then
    echo "build-web: the font subset of $1 failed; kept whole:" >&2
    cat "$log" >&2
    cp "$1" "$2"
  fi
  rm -f "$log"
}

# Copies a folder for the web with smaller pictures and fonts. Only files whose
# source is newer are redone, so an unchanged tree does not re-link the game.
stage() {  # source folder, destination folder
  local src=$1 dst=$2 rel
  mkdir -p "$dst"
  (cd "$dst" && find . -type f) | while IFS= read -r rel; do
    [ -e "$src/$rel" ] || rm -f "$dst/$rel"
  done
  local pngs=()
  while IFS= read -r rel; do
    [ "$dst/$rel" -nt "$src/$rel" ] && continue
    mkdir -p "$(dirname "$dst/$rel")"
    case "$rel" in
      *.png)
        if command -v pngquant >/dev/null; then pngs+=("$src/$rel" "$dst/$rel"); else cp "$src/$rel" "$dst/$rel"; fi ;;
      *.ttf)
        if command -v pyftsubset >/dev/null; then subset_font "$src/$rel" "$dst/$rel"; else cp "$src/$rel" "$dst/$rel"; fi ;;
      *) cp "$src/$rel" "$dst/$rel" ;;
    esac
  done < <(cd "$src" && find . -type f | sort)
  if [ ${#pngs[@]} -gt 0 ]; then
    printf '%s\0' "${pngs[@]}" | xargs -0 -n 2 -P "$jobs" bash -c 'quantize_one "$1" "$2"' _
  fi
}
command -v pngquant >/dev/null || echo "build-web: no pngquant; pictures go in at full size" >&2
command -v pyftsubset >/dev/null || echo "build-web: no pyftsubset (fonttools); the font goes in whole" >&2
stage "$root/assets" "$out/assets"
stage "$root/apps/web/icons" "$out/icons"

emcmake cmake -S "$root" -B "$out/cmake" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DSTAMPEDE_TESTS=OFF -DSTAMPEDE_BENCH=OFF -DSTAMPEDE_SDL=OFF -DSTAMPEDE_FUZZ=OFF \
  -DSTAMPEDE_WEB_SITE="$out/game" -DSTAMPEDE_WEB_ASSETS="$out/assets" >/dev/null
cmake --build "$out/cmake" -j"$jobs" --target stampede_web

# Workbox, pinned by the lock file; installed again only when the lock changes.
tools="$root/apps/web"
if [ ! -f "$tools/node_modules/.package-lock.json" ] || [ "$tools/package-lock.json" -nt "$tools/node_modules/.package-lock.json" ]; then
  (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
fi
node "$tools/build-site.mjs" "$out/game" "$out/icons" "$out/site"

elapsed=$(( $(date +%s) - started ))
echo "build-web: built in ${elapsed}s; the site is $out/site (./run.sh --web serves it)"
