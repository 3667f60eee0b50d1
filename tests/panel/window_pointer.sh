#!/usr/bin/env bash
# The pointer in the real panelplot window on a virtual display whose size
# gives the window scale SCALE (1 or 2), driven by xdotool:
#  - each window pixel reads the screen pixel drawn under it: the last
#    window pixel of screen pixel (450, 150) moves the cross-hair there, as
#    the headless rendering of that position shows;
#  - after 300 cross-hair moves the pointer is drawn again in the first
#    screenshot once the mouse has left the plot, its tip on the screen
#    pixel the position reads;
#  - a button held in the left band pans on the press and then about ten
#    times a second;
#  - a press on the last window pixel of EXIT's last column leaves.
#
#   window_pointer.sh PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR SCALE
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

case $5 in
  1) size=800x600 ;;
  2) size=1280x1024 ;;
  *) echo "window_pointer: scale 1 or 2" >&2; exit 2 ;;
esac
in_xvfb "$size" 150 "$0" "$@"

program=$1 panelshot=$2 windowcompare=$3 work=$4 want_scale=$5
use_work_folder "window_pointer (scale $want_scale)" "$work"
formula='sin(x)/x*5'

"$panelshot" reference.png "$formula" 450 150 || fail "no reference rendering"

FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >program.out 2>program.err &
pid=$!
find_window panelplot
place_picture
[ "$scale" = "$want_scale" ] || fail "window of ${WIDTH}x${HEIGHT}, scale $scale"
left=$(( X + left )) top=$(( Y + top ))   # on the root window

# The last display pixel that shows screen pixel (x, y): the old stretch
# of the picture onto 0..640 read the next pixel there.
at() { echo $(( left + $1 * scale + scale - 1 )) $(( top + $2 * scale + scale - 1 )); }
shown() { pixel_rgb "$1" $(( left + $2 * scale + scale / 2 )) $(( top + $3 * scale + scale / 2 )); }
shows() {
  import -window root -depth 8 root.png
  "$windowcompare" root.png "$1" "$left" "$top" "$scale" 0 >compare.txt
}
# The arrow: its black tip on (600, 300), white inside below it, grey panel left of it.
arrow_shown() {
  import -window root -depth 8 "$1"
  [ "$(shown "$1" 600 300)" = 000000 ] && [ "$(shown "$1" 601 302)" = FFFFFF ] && [ "$(shown "$1" 599 300)" = AAAAAA ]
}
# The knob's top edge at a row: its raised white edge there, the track's
# grey above.
knob_at() {
  import -window root -depth 8 root.png
  [ "$(shown root.png 555 "$1")" = FFFFFF ] && [ "$(shown root.png 555 $(( $1 - 1 )))" = AAAAAA ]
}

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
wait_for "the input focus" focused
xdotool type --delay 30 "$formula"
xdotool key Return

# 1. The pixel under the pointer.
xdotool mousemove $(at 450 150)
wait_for "the cross-hair where the headless rendering has it (compare.txt in $work)" shows reference.png

# 2. 300 cross-hair moves, each seen by its own pass (12 ms apart), then
# out of the plot.
moves=()
for i in $(seq 0 299); do moves+=(mousemove $(at $(( 100 + i )) $(( 100 + i % 7 ))) sleep 0.012); done
xdotool "${moves[@]}"
xdotool mousemove $(at 600 300)
wait_for "the pointer at (600, 300) after leaving the plot (pointer.png in $work)" arrow_shown pointer.png

# 3. A held band: span 40 (11.75 pixels a pan), the button held at (5, 200)
# for a second: the press and about ten repeats.  The zoom is drawn and
# the program idle before the press, so that the second is all pans.
xdotool type --delay 30 -- "----------"
wait_for "the knob at row 342, span 40 (root.png in $work)" knob_at 342
wait_for "the presents to stop" settled program.err 0
xdotool mousemove $(at 5 200)
xdotool mousedown 1
sleep 1   # the hold the pace is counted over
xdotool mouseup 1
drawn=$(presents program.err)
xdotool mousemove $(at 600 300)
wait_for "the pointer back at (600, 300) (held.png in $work)" arrow_shown held.png
wait_for "the pans to stop" settled program.err "$drawn"
import -window root -depth 8 held.png
# The first white screen pixel of row 100 from column 20 on, the row read
# once (at the middle of each block, as shown reads it).
axis=$(convert held.png -crop "$(( 471 * scale ))x1+$(( left + 20 * scale ))+$(( top + 100 * scale + scale / 2 ))" +repage \
  -depth 8 txt:- | awk -v s="$scale" -F '[,: ]+' \
  '!found && NR > 1 && $1 % s == int(s / 2) && /#FFFFFF/ { print 20 + int($1 / s); found = 1 }')
[ -n "$axis" ] || fail "the vertical axis has left the plot: the held band panned too fast"
pans=$(awk -v a="$axis" 'BEGIN { printf "%.0f", (a - 275) / 11.75 }')
echo "held band: axis at column $axis, $pans pans in one second"
[ "$pans" -ge 7 ] && [ "$pans" -le 15 ] || fail "$pans pans in one second held"

# 4. EXIT's last column, last window pixel.
xdotool mousemove $(at 609 454)
xdotool mousedown 1
sleep 0.1   # a click, not a tap
xdotool mouseup 1
ends_with_status_zero "a press on EXIT's last column"
echo "window_pointer (scale $want_scale): ok"
