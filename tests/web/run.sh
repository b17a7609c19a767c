#!/usr/bin/env bash
# Builds the web version and runs its tests: the site server's own checks, then
# the browser test (desktop window, phone, Lighthouse); exits non-zero on a
# failure. Prints the time each step took and what the site weighs.
set -euo pipefail
cd "$(dirname "$0")"
started=$(date +%s)
../../scripts/build-web.sh
built=$(date +%s)
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
node --test serve.test.mjs
node browser-test.mjs
done_at=$(date +%s)
site=../../build-web/site
raw=0
served=0
while IFS= read -r f; do
  size=$(stat -c %s "$f")
  raw=$(( raw + size ))
  if [ -f "$f.gz" ]; then served=$(( served + $(stat -c %s "$f.gz") )); else served=$(( served + size )); fi
done < <(find "$site" -type f ! -name '*.gz')
echo "web: build $(( built - started ))s, tests $(( done_at - built ))s; site $raw bytes, $served bytes as served (gzip)"
echo "web: screenshots in $(cd "$site/.." && pwd)/test-*.png"
