#!/usr/bin/env bash
# Installs what is missing, builds, starts the game: in a window when there is
# a display, otherwise five stages played headless by the bot.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target stampede
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): the bot plays 5 stages headless."
  # The log's information lines would bury the table; errors still show.
  exec ./build/dev/apps/stampede --headless --bot --stages 5 "$@" 2> >(grep -v "^\[info\]" >&2)
fi
exec ./build/dev/apps/stampede "$@"
