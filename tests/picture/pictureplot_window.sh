#!/usr/bin/env bash
# The real pictureplot in its window on a virtual display: the window shows
# the program's own icon; with the project's picture, type a formula and
# see it drawn; roll the wheel toward the user
# and away again, back to the same screen; tap (button down and up at once)
# the zoom-out region and see what the notch toward the user showed, one
# notch away undoing it; click the last window pixel of the zoom-out
# region's corner and see the plot change; tap NEW, roll the wheel at the
# formula line and type the formula again: the first screen; tap EXIT and
# expect status 0.
#   pictureplot_window.sh PICTUREPLOT FUNCTION.DAT ICONS
# ICONS: the folder of tools/makeicon's PNGs.
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"
program=$1
picture=$2
icons=$3

in_xvfb 1280x1024 120 "$0" "$@"

make_work_folder
cp "$picture" "$work/function.dat"
cd "$work"

fail() {
    echo "pictureplot_window: $*" >&2
    grep -v ': present [0-9]*: ' err.txt | sed 's/^/  stderr: /' >&2 || true
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >out.txt 2>err.txt &
pid=$!

find_window pictureplot
window_icon_is pictureplot "$icons"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
wait_for "the input focus" focused
# The presents before the last input: a shot waits for that input's.
mark=0
marked() { mark=$(presents err.txt); }

# The screen is shown at 4:3: the largest whole multiple of 640x480 that
# fits the window, centred (place_picture); the 350 rows fill its height.
geometry() {
    place_picture
    boxW=$((640 * scale)); boxH=$((480 * scale)); offX=$left; offY=$top
}
# Moves the pointer to screen pixel (x, y), at the middle of its cell.
point() {
    geometry
    marked
    xdotool mousemove --window "$window" $((offX + (2 * $1 + 1) * boxW / 1280)) $((offY + (2 * $2 + 1) * boxH / 700))
}
# Moves the pointer to the last window pixel that shows screen pixel (x, y).
pointLast() {
    geometry
    # The first pixel showing x is ceil((2x * box - size) / (2 * size)).
    marked
    xdotool mousemove --window "$window" $((offX + (2 * ($1 + 1) * boxW - 640 + 1279) / 1280 - 1)) \
                                         $((offY + (2 * ($2 + 1) * boxH - 350 + 699) / 700 - 1))
}
# A press held for $1 seconds (default 0.15): the hold is the input.
press() {
    xdotool mousedown 1
    sleep "${1:-0.15}"
    xdotool mouseup 1
}
click() {
    point "$1" "$2"
    press 0.3
}
# Down and up at once, no time between.
tap() {
    point "$1" "$2"
    xdotool mousedown 1 mouseup 1
}
# Wheel notches of button 4 (away from the user) or 5 (toward).
roll() {
    marked
    xdotool click --repeat "$2" --delay 40 "$1"
}
typed() {
    marked
    xdotool type --delay 50 "$1"
    xdotool key Return
}
same() { cmp -s "$1" "$2" || fail "$3 ($1 and $2 differ)"; }
# Print Screen saves the shown screen as a PNG in the current folder (the
# backend takes it as it reads input, so the screen must be drawn first),
# named only once complete.
saves() { grep -c 'screen saved to' err.txt || true; }
saved_more() { [ "$(saves)" -gt "$1" ]; }
shot() {
    local before
    wait_for "the screen drawn for $1" settled err.txt "$mark"
    before=$(saves)
    xdotool key Print
    wait_for "Print Screen to save $1" saved_more "$before"
    mv "$(sed -n 's/^pictureplot: screen saved to //p' err.txt | tail -n 1)" "$1"
}

# Park the pointer off the plot so the cross-hair does not cross the checks.
point 600 200
typed 'x*x'

shot drawn.png
[ "$(pixel_rgb drawn.png 0 0)" = "0000AA" ] || fail "the picture is not shown (pixel 0,0 is $(pixel_rgb drawn.png 0 0))"
[ "$(pixel_rgb drawn.png 265 100)" = "FFFFFF" ] || fail "no vertical axis at column 265"
[ "$(pixel_rgb drawn.png 100 215)" = "FFFFFF" ] || fail "no horizontal axis at row 215"

# The wheel, against a tap on the zoom-out region: one step each.
roll 5 1
shot wheel_out.png
cmp -s drawn.png wheel_out.png && fail "a notch toward the user changed nothing"
roll 4 1
shot wheel_back.png
same drawn.png wheel_back.png "a notch away does not undo one toward the user"
tap 605 264
shot tapped.png
same wheel_out.png tapped.png "a notch toward the user is not one step of the zoom-out region"
roll 4 1
shot tapped_back.png
same drawn.png tapped_back.png "a notch away is not zooming in"

# The zoom-out region's last column and row, at the last window pixel
# that shows them.
pointLast 629 281
press
shot zoomed.png
cmp -s drawn.png zoomed.png && fail "the zoom-out region changed nothing"

# NEW by a tap; the wheel at the formula line does nothing there or after.
# Keys before the formula line would go to the plot.
tap 540 312
wait_for "the formula line after a tap on NEW" settled err.txt "$mark"
point 600 200
roll 4 3
roll 5 1
typed 'x*x'
shot again.png
same drawn.png again.png "the tap on NEW and the same formula again do not give the first screen"

tap 605 312
ends_with_status_zero "a tap on EXIT"
echo "pictureplot_window: ok"
