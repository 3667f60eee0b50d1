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

"$program" </dev/null >program.out 2>program.err &
pid=$!
find_window panelplot
place_picture
[ "$scale" = "$want_scale" ] || fail "window of ${WIDTH}x${HEIGHT}, scale $scale"
left=$(( X + left )) top=$(( Y + top ))   # on the root window

# The last display pixel that shows screen pixel (x, y): the old stretch
# of the picture onto 0..640 read the next pixel there.
at() { echo $(( left + $1 * scale + scale - 1 )) $(( top + $2 * scale + scale - 1 )); }
shown() { pixel_rgb "$1" $(( left + $2 * scale + scale / 2 )) $(( top + $3 * scale + scale / 2 )); }

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
xdotool type --delay 30 "$formula"
xdotool key Return
sleep 0.5

# 1. The pixel under the pointer.
xdotool mousemove $(at 450 150)
matched=0
for attempt in $(seq 1 10); do
  sleep 0.3
  import -window root -depth 8 root.png
  if "$windowcompare" root.png reference.png "$left" "$top" "$scale" 0 >compare.txt; then matched=1; break; fi
done
[ "$matched" = 1 ] || fail "the cross-hair is not where the headless rendering has it: $(cat compare.txt)"

# 2. 300 cross-hair moves, each seen by its own pass, then out of the plot.
moves=()
for i in $(seq 0 299); do moves+=(mousemove $(at $(( 100 + i )) $(( 100 + i % 7 ))) sleep 0.012); done
xdotool "${moves[@]}"
xdotool mousemove $(at 600 300)
sleep 0.1
import -window root -depth 8 pointer.png
# The arrow: its black tip on (600, 300), white inside below it, grey panel left of it.
tip=$(shown pointer.png 600 300) inner=$(shown pointer.png 601 302) beside=$(shown pointer.png 599 300)
[ "$tip" = 000000 ] && [ "$inner" = FFFFFF ] && [ "$beside" = AAAAAA ] ||
  fail "no pointer at (600, 300) after leaving the plot: tip $tip, inside $inner, left of it $beside"

# 3. A held band: span 40 (11.75 pixels a pan), the button held at (5, 200)
# for a second: the press and about ten repeats.
xdotool type --delay 30 -- "----------"
sleep 0.5
xdotool mousemove $(at 5 200)
sleep 0.3
xdotool mousedown 1
sleep 1
xdotool mouseup 1
xdotool mousemove $(at 600 300)
sleep 0.5
import -window root -depth 8 held.png
axis=
for x in $(seq 20 490); do
  if [ "$(shown held.png "$x" 100)" = FFFFFF ]; then axis=$x; break; fi
done
[ -n "$axis" ] || fail "the vertical axis has left the plot: the held band panned too fast"
pans=$(awk -v a="$axis" 'BEGIN { printf "%.0f", (a - 275) / 11.75 }')
echo "held band: axis at column $axis, $pans pans in one second"
[ "$pans" -ge 7 ] && [ "$pans" -le 15 ] || fail "$pans pans in one second held"

# 4. EXIT's last column, last window pixel.
xdotool mousemove $(at 609 454)
sleep 0.3
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
ends_with_status_zero "a press on EXIT's last column"
echo "window_pointer (scale $want_scale): ok"
