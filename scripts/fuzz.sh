#!/usr/bin/env bash
# Runs the save-file and the scene-build fuzz targets for longer than
# ./test.sh does, each with its seeds and a corpus kept in build/fuzz.
#   scripts/fuzz.sh [SECONDS] [save|build]   (default 600 seconds, both)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
which=${2:-both}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-6}" --target fuzz_save fuzz_build
mkdir -p build/fuzz/corpus-save build/fuzz/corpus-build
cp fuzz/corpus/save/* build/fuzz/corpus-save/
cp assets/scenes/*.json assets/prefabs/*.json build/fuzz/corpus-build/
if [ "$which" != build ]; then
  build/fuzz/fuzz/fuzz_save -max_total_time="$seconds" -timeout=10 -print_final_stats=1 build/fuzz/corpus-save
fi
if [ "$which" != save ]; then
  build/fuzz/fuzz/fuzz_build -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -print_final_stats=1 \
    build/fuzz/corpus-build
fi
