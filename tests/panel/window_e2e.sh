#!/usr/bin/env bash
# The real panelplot (or panelplot30) in its window on a virtual display:
# the window shows the program's own icon; type a formula, move the mouse,
# zoom in with +, compare the screen with the headless rendering of the
# same input, leave with Esc, expect status 0.
#
#   window_e2e.sh PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR ICONS
# ICONS: the folder of tools/makeicon's PNGs.
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

in_xvfb 1280x1024 120 "$0" "$@"

program=$1 panelshot=$2 windowcompare=$3 work=$4 icons=$5
name=$(basename "$program")
use_work_folder window_e2e "$work"
formula='sin(x)/x*5'
mouse_x=300 mouse_y=150

"$panelshot" reference.png "$formula" "$mouse_x" "$mouse_y" "+" || fail "no reference rendering"

"$program" </dev/null >program.out 2>program.err &
pid=$!

find_window "$name"
window_icon_is "$name" "$icons"
place_picture
left=$(( X + left )) top=$(( Y + top ))   # on the root window
echo "window $window at ${X},${Y} ${WIDTH}x${HEIGHT}, scale $scale"

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
xdotool type --delay 50 "$formula"
xdotool key Return
sleep 0.5
# Screen pixel (x, y) is the scale x scale block at (left + x * scale, top + y * scale).
xdotool mousemove $(( left + mouse_x * scale + scale / 2 )) $(( top + mouse_y * scale + scale / 2 ))
sleep 0.5
xdotool type "+"

# The screen settles within a few frames; poll rather than guess.
matched=0
for attempt in $(seq 1 20); do
  sleep 0.5
  import -window root -depth 8 root.png
  if "$windowcompare" root.png reference.png "$left" "$top" "$scale"; then matched=1; break; fi
done
[ "$matched" = 1 ] || fail "the window does not show the headless rendering (root.png, reference.png in $work)"

xdotool key Escape
ends_with_status_zero Esc
echo "window_e2e: ok"
