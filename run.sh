#!/usr/bin/env bash
# Installs what is missing, builds, starts the game.
set -euo pipefail
cd "$(dirname "$0")"
# --web: the browser build, served on this machine only.
if [ "${1:-}" = "--web" ]; then
  ./scripts/build-web.sh
  echo "Chibi Stampede (web): http://127.0.0.1:8080/  (Ctrl-C stops the server)"
  exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build-web
fi
./scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target stampede
exec ./build/dev/apps/stampede "$@"
