#!/usr/bin/env bash
# Remakes the recordings bench_frame plays back (bench/frame/recordings), after
# a change to the game data (anything under assets/) made them stale: one bot
# stage each, from a save chosen so the crowd reaches about 50, 300 and 2,000
# units (the bigger crowds get their units before the start line, as a saved
# team stops at 28). Commit the new files with the change that needed them.
#   scripts/make-recordings.sh [build folder, default build/dev]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
exe=$build/apps/stampede
out=bench/frame/recordings
cmake --build "$build" --target stampede >/dev/null
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

record() {  # name, seed, team size, extra units (0: none)
  local name=$1 seed=$2 team=$3 units=$4
  local save="$tmp/$name.db"
  "$exe" save set tesmSize int "$team" --save "$save" >/dev/null
  "$exe" save set stage int 1 --save "$save" >/dev/null
  "$exe" save set startTutorialDone bool true --save "$save" >/dev/null
  local give=()
  [ "$units" -gt 0 ] && give=(--give-units "$units")
  "$exe" --headless --bot --json --stages 1 --seed "$seed" "${give[@]}" --mute \
    --save "$save" --record "$tmp/$name.rec" 2>/dev/null | sed "s/^/$name: /"
  # The file must play back on this build before it replaces the old one.
  "$exe" --headless --replay "$tmp/$name.rec" --mute 2>"$tmp/$name.err" ||
    { cat "$tmp/$name.err" >&2; echo "make-recordings: $name does not replay" >&2; exit 1; }
  mv "$tmp/$name.rec" "$out/$name.rec"
}

record crowd50 3 1 0
record crowd300 3 28 50
record crowd2000 4 28 700
ls -l "$out"
