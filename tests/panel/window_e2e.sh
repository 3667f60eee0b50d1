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
"$panelshot" before.png "$formula" "$mouse_x" "$mouse_y" || fail "no reference rendering"

"$program" </dev/null >program.out 2>program.err &
pid=$!

find_window "$name"
window_icon_is "$name" "$icons"
place_picture
left=$(( X + left )) top=$(( Y + top ))   # on the root window
echo "window $window at ${X},${Y} ${WIDTH}x${HEIGHT}, scale $scale"

shows() {
  import -window root -depth 8 root.png
  "$windowcompare" root.png "$1" "$left" "$top" "$scale" >compare.txt
}

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
wait_for "the input focus" focused
xdotool type --delay 50 "$formula"
xdotool key Return
# Screen pixel (x, y) is the scale x scale block at (left + x * scale, top + y * scale).
xdotool mousemove $(( left + mouse_x * scale + scale / 2 )) $(( top + mouse_y * scale + scale / 2 ))
# The reference takes + with the cross-hair already there.
wait_for "the cross-hair at ($mouse_x, $mouse_y) (root.png, before.png, compare.txt in $work)" shows before.png
xdotool type "+"
wait_for "the headless rendering after + (root.png, reference.png, compare.txt in $work)" shows reference.png

xdotool key Escape
ends_with_status_zero Esc
echo "window_e2e: ok"
