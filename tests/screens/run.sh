#!/usr/bin/env bash
# Screenshots of the game in a virtual display, each checked by screen_check:
# the menu, a run with gates and obstacles ahead, a fight, the finish walls
# and the card grading. The PNGs stay in <build>/screens.
#   tests/screens/run.sh [build folder, default build/dev]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/dev}
exe=$build/apps/stampede
check=$build/tests/screens/screen_check
out=$build/screens
if ! command -v xvfb-run >/dev/null; then
  echo "screens: xvfb-run is not installed (Debian package xvfb); no screenshots taken"
  exit 1
fi
cmake --build "$build" --target stampede screen_check >/dev/null
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A save for the bot's runs: a full team, so the crowd reads as a disc; the
# first-start tutorial already seen.
"$exe" save set tesmSize int 28 --save "$tmp/team.db" >/dev/null
"$exe" save set startTutorialDone bool true --save "$tmp/team.db" >/dev/null

# The game plays in real time, so the shots run side by side.
shoot() {  # name, then the game's options
  local name=$1
  shift
  rm -f "$out/$name.png"
  cp "$tmp/team.db" "$tmp/$name.db"
  timeout 240 xvfb-run -a -s "-screen 0 1024x1024x24" "$exe" --save "$tmp/$name.db" \
    --screenshot "$out/$name.png" "$@" >"$tmp/$name.log" 2>&1 || true
}
shoot menu --at 4 &
for moment in gates fight walls card; do
  shoot "$moment" --bot --seed 5 --at "$moment" &
done
wait

failed=0
for name in menu gates fight walls card; do
  if [ ! -s "$out/$name.png" ]; then
    echo "screens: $name: no screenshot"; tail -n 5 "$tmp/$name.log"; failed=1; continue
  fi
  echo "screens: $name.png"
  flag=""
  [ "$name" = card ] && flag=--no-crowd  # the crowd has jumped off the ramp
  "$check" "$out/$name.png" $flag || { echo "screens: $name: check failed"; failed=1; }
done
[ "$failed" = 0 ] && echo "screens: all checks passed ($out)"
exit "$failed"
