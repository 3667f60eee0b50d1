#!/usr/bin/env bash
# Taps and the wheel in the real panelplot window on a virtual display,
# driven by xdotool, compared with the headless rendering of the same keys:
#  - at the formula line the wheel and a tap on EXIT do nothing: the plot
#    drawn is the plain one and the program goes on;
#  - the wheel rolled away zooms in as + does, toward the user out as -,
#    the knob following;
#  - a tap (button down and up at once) on NEW brings the formula line
#    back, and one on EXIT ends the program with status 0.
#
#   window_tap_wheel.sh PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

in_xvfb 1280x1024 150 "$0" "$@"

program=$1 panelshot=$2 windowcompare=$3 work=$4
use_work_folder window_tap_wheel "$work"
formula='sin(x)/x*5'

"$panelshot" plain.png "$formula" 300 150 || fail "no reference rendering"
"$panelshot" in.png "$formula" 300 150 "++" || fail "no reference rendering"
"$panelshot" out.png "$formula" 300 150 "++---" || fail "no reference rendering"
"$panelshot" again.png x 300 150 || fail "no reference rendering"

"$program" </dev/null >program.out 2>program.err &
pid=$!
find_window panelplot
place_picture
left=$(( X + left )) top=$(( Y + top ))   # on the root window

# The middle of the block that shows screen pixel (x, y).
at() { echo $(( left + $1 * scale + scale / 2 )) $(( top + $2 * scale + scale / 2 )); }
shown() { pixel_rgb "$1" $(( left + $2 * scale + scale / 2 )) $(( top + $3 * scale + scale / 2 )); }
tap() { xdotool mousemove $(at "$1" "$2") mousedown 1 mouseup 1; }
# Waits for the window to show the reference $1 ($2 brought it).
shows() { wait_for "$1 in the window after $2 (root.png, compare.txt in $work)" compared "$1"; }
compared() {
  import -window root -depth 8 root.png
  "$windowcompare" root.png "$1" "$left" "$top" "$scale" 0 >compare.txt
}
# The knob's top edge at a row: its raised white edge there, the track's
# grey above.
knob_at() {
  [ "$(shown root.png 555 "$1")" = FFFFFF ] && [ "$(shown root.png 555 $(( $1 - 1 )))" = AAAAAA ] ||
    fail "the knob is not at row $1 after $2"
}
# The knob's white edge gone from a row: NEW took it away for the formula line.
knob_gone() {
  import -window root -depth 8 root.png
  [ "$(shown root.png 555 "$1")" != FFFFFF ]
}

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
wait_for "the input focus" focused

# 1. The formula line: the wheel both ways and a tap on EXIT; the plot
# the formula then brings shows both did nothing.
xdotool mousemove $(at 300 150) click --repeat 3 --delay 40 4 click 5
tap 565 454
xdotool type --delay 30 "$formula"
xdotool key Return
xdotool mousemove $(at 300 150)
shows plain.png "the wheel and a tap on EXIT at the formula line"

# 2. Two notches away, then three toward the user.
xdotool click --repeat 2 --delay 40 4
shows in.png "two notches away"
knob_at 270 "two notches away"
xdotool click --repeat 3 --delay 40 5
shows out.png "three notches toward the user"
knob_at 288 "three notches toward the user"

# 3. A tap on NEW: the formula line is back, for a new formula.
tap 565 422
# Keys before the formula line would go to the plot.
wait_for "the formula line after a tap on NEW (root.png in $work)" knob_gone 288
xdotool type --delay 30 x
xdotool key Return
xdotool mousemove $(at 300 150)
shows again.png "a tap on NEW and the formula x"

# 4. A tap on EXIT.
tap 565 454
ends_with_status_zero "a tap on EXIT"
echo "window_tap_wheel: ok"
