#!/usr/bin/env bash
# Installs what is missing, builds, starts the game: in a window when there is
# a display, otherwise five stages played headless by the bot.
#   ./run.sh --web [--port N] [--host ADDRESS]   the browser version, served
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  ./scripts/build-web.sh
  # The game's own server: gzip where the browser takes it, hashed files cached for good.
  exec node apps/web/serve.mjs build-web/site "$@"
fi
./scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target stampede
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): the bot plays 5 stages headless."
  # The log's information lines would bury the table; errors still show.
  exec ./build/dev/apps/stampede --headless --bot --stages 5 "$@" 2> >(grep -v "^\[info\]" >&2)
fi
exec ./build/dev/apps/stampede "$@"
