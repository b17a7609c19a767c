#!/usr/bin/env bash
# Screenshots of the game in a virtual display at three phone shapes, each
# checked by screen_check: the menu (also at 9:21 and a tablet's 3:4), a run
# with gates and obstacles ahead, a fight, the finish walls, the ramp, the
# card grading and a failed finish;
# then panels reached by scripted presses, which panel_shots checks itself:
# two opened over others (the book with a card's viewer, the selector's "Not
# enough coin") and, at every shape, the selector, the book, the died panel,
# the settings and the pause panel, their captions against "TEAM SIZE" and
# their backdrops over the notch and home-bar strips. The PNGs stay in
# <build>/screens.
#   tests/screens/run.sh [build folder, default build/dev]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/dev}
exe=$build/apps/stampede
check=$build/tests/screens/screen_check
panels=$build/tests/screens/panel_shots
out=$build/screens
if ! command -v xvfb-run >/dev/null; then
  echo "screens: xvfb-run is not installed (Debian package xvfb); no screenshots taken"
  exit 1
fi
cmake --build "$build" --target stampede screen_check panel_shots >/dev/null
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A save for the bot's runs: a full team, so the crowd reads as a disc; the
# first-start tutorial and the first drag already done.
"$exe" save set tesmSize int 28 --save "$tmp/team.db" >/dev/null
"$exe" save set startTutorialDone bool true --save "$tmp/team.db" >/dev/null
"$exe" save set dragTutorialDone bool true --save "$tmp/team.db" >/dev/null

# Phone shapes: the picture's size, then a small window of the same shape
# (the picture is drawn off screen at full size). A notch and a home bar of
# 44 and 34 points stand in for a phone's safe area.
sizes="1080x1920:360x640 1080x2340:360x780 1170x2532:390x844"
menuOnly="1080x2520:360x840 1536x2048:600x800"
safe=44,34,0,0
moments="gates fight walls ramp card"

# The game plays in real time, so the shots run side by side: per shape the
# menu, one run through every moment, and a run that fails at the ramp.
shoot() {  # name, window, picture size, then the game's options
  local name=$1 window=$2 size=$3
  shift 3
  cp "$tmp/team.db" "$tmp/$name.db"
  timeout 240 xvfb-run -a -s "-screen 0 1024x1024x24" "$exe" --save "$tmp/$name.db" \
    --window "$window" --shot-size "$size" --safe-area "$safe" \
    --screenshot "$out/$name.png" "$@" >"$tmp/$name.log" 2>&1 || true
}
rm -f "$out"/*.png
for pair in $sizes; do
  size=${pair%%:*} window=${pair##*:}
  # Past the first start's app-open ad (it holds the screen for its 5 s).
  shoot "menu-$size" "$window" "$size" --at 10 &
  shoot "run-$size" "$window" "$size" --bot --seed 5 --at "${moments// /,}" &
  shoot "failed-$size" "$window" "$size" --bot --seed 7 --at failed &
done
for pair in $menuOnly; do
  shoot "menu-${pair%%:*}" "${pair##*:}" "${pair%%:*}" --at 10 &
done
wait
# The panel shots after the runs, which play in real time and should not
# share the cores with them.
panel() {  # name, kind, then panel_shots' options
  local name=$1 kind=$2
  shift 2
  local rc=0
  timeout 240 xvfb-run -a -s "-screen 0 1024x1024x24" "$panels" "$kind" "$out/panel-$name.png" "$@" \
    >"$tmp/panel-$name.log" 2>&1 || rc=$?
  echo "$rc" >"$tmp/panel-$name.rc"
}
# A few at a time: each is a game in its own virtual display, and a run
# played under a starved processor steps in long frames.
parallel=$(( $(nproc) > 2 ? $(nproc) : 2 ))
throttle() { while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done; }
panel book book &
panel notice notice &
panelNames="book notice"
for pair in $sizes; do
  size=${pair%%:*} window=${pair##*:}
  for kind in selector cards died settings pause; do
    throttle
    panel "$kind-$size" "$kind" --window "$window" --shot-size "$size" --safe "$safe" &
    panelNames="$panelNames $kind-$size"
  done
done
wait

# The stage-end panel's background, as the scene file colours it.
backdrop=$(python3 - <<'EOF'
import json
def find(o, name):
    if o.get("name") == name:
        return o
    for c in o.get("children", []):
        r = find(c, name)
        if r:
            return r
panel = find(json.load(open("assets/prefabs/GameCanvas.json")), "CompletedPanel")
image = next(c for c in find(panel, "Backdrop")["components"] if c["type"] == "Image")
colour = image["fields"]["color"]
if isinstance(colour, str):  # "#RRGGBB" or "#RRGGBBAA"
    h = colour.lstrip("#") + ("FF" if len(colour) == 7 else "")
    colour = [int(h[i:i + 2], 16) / 255 for i in range(0, 8, 2)]
print(",".join(str(v) for v in colour))
EOF
)

failed=0
check() {  # file, then the checker's options
  local file=$1
  shift
  if [ ! -s "$out/$file" ]; then
    echo "screens: $file: no screenshot"; failed=1; return
  fi
  echo "screens: $file"
  "$check" "$out/$file" "$@" || { echo "screens: $file: check failed"; failed=1; }
}
for pair in $sizes; do
  size=${pair%%:*}
  w=${size%%x*}
  window=${pair##*:}
  ww=${window%%x*}
  insets="$((44 * w / ww)),$((34 * w / ww)),0,0"  # the safe area in picture pixels
  check "menu-$size.png" --safe "$insets"
  for m in $moments; do
    flags=(--safe "$insets")
    [ "$m" = gates ] && flags+=(--gates)
    # The crowd has jumped off the ramp; a short run may already show its panel.
    [ "$m" = card ] && flags+=(--no-crowd --no-hud)
    check "run-$size-$m.png" "${flags[@]}"
  done
  # The stage-end panel covers both, and the strips outside the safe area too.
  check "failed-$size.png" --no-crowd --no-hud --safe "$insets" --backdrop "$backdrop"
  for log in "$tmp"/*"$size"*.log; do
    grep -h "never reached" "$log" || true
  done
done
for pair in $menuOnly; do
  size=${pair%%:*} window=${pair##*:}
  w=${size%%x*} ww=${window%%x*}
  check "menu-$size.png" --safe "$((44 * w / ww)),$((34 * w / ww)),0,0"
done
for name in $panelNames; do
  echo "screens: panel-$name.png"
  grep -E '^  (ok|FAIL) ' "$tmp/panel-$name.log" || tail -n 5 "$tmp/panel-$name.log"
  [ "$(cat "$tmp/panel-$name.rc")" = 0 ] || { echo "screens: panel-$name: check failed"; failed=1; }
done
[ "$failed" = 0 ] && echo "screens: all checks passed ($out)"
exit "$failed"
