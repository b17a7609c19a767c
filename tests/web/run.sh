#!/usr/bin/env bash
# Builds the web version and runs the browser test on it; exits non-zero on a
# failure. Prints the time each step took and the size a browser downloads.
set -euo pipefail
cd "$(dirname "$0")"
started=$(date +%s)
../../scripts/build-web.sh
built=$(date +%s)
if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
else
  npm install --no-audit --no-fund --loglevel=error
fi
node browser-test.mjs
done_at=$(date +%s)
site=../../build-web
bytes=0
for f in index.html stampede.js stampede.wasm stampede.data; do
  bytes=$(( bytes + $(stat -c %s "$site/$f") ))
done
echo "web: build $(( built - started ))s, browser test $(( done_at - built ))s; transfer $bytes bytes"
echo "web: screenshots in $(cd "$site" && pwd)/test-*.png"
