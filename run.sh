#!/usr/bin/env bash
# Installs what is missing, builds, starts the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target stampede
exec ./build/dev/apps/stampede "$@"
