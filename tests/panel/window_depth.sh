#!/usr/bin/env bash
# The real panelplot on virtual displays of other colour depths:
#  - 30 bits (deep colour): the window draws exactly as at 24 bits, the
#    plot and the readout after a formula and a mouse move pixel for pixel
#    the headless rendering, and Esc ends it with status 0;
#  - 8 bits, which cannot show it: status 3 and one line saying so.
#
#   window_depth.sh PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

program=$1 panelshot=$2 windowcompare=$3 work=$4
self=$(realpath "$0")
if [ -z "${WINDOW_DEPTH_INNER:-}" ]; then
  use_work_folder window_depth "$work"
  # 8 bits: no window, one line.
  status=0
  timeout 30 xvfb-run -a -s "-screen 0 1024x768x8" "$program" </dev/null >program.out 2>program.err || status=$?
  [ "$status" = 3 ] || fail "at 8 bits: status $status"
  [ "$(wc -l <program.err)" = 1 ] && grep -q '^panelplot: cannot open the graphics screen: .*8-bit' program.err ||
    fail "at 8 bits, not one line that says why: $(cat program.err)"
  echo "8 bits: $(cat program.err)"
  exec env WINDOW_DEPTH_INNER=1 timeout 60 xvfb-run -a -s "-screen 0 1024x768x30" "$self" "$@" </dev/null
fi

use_work_folder window_depth "$work"
formula='sin(x)/x*5'
"$panelshot" reference.png "$formula" 450 150 || fail "no reference rendering"
"$program" </dev/null >program.out 2>program.err &
pid=$!
find_window panelplot
place_picture
left=$(( X + left )) top=$(( Y + top ))   # on the root window
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
wait_for "the input focus" focused
xdotool type --delay 30 "$formula"
xdotool key Return
xdotool mousemove $(( left + 450 * scale + scale / 2 )) $(( top + 150 * scale + scale / 2 ))
shows() {
  import -window root -depth 8 root.png
  "$windowcompare" root.png reference.png "$left" "$top" "$scale" 0 >compare.txt
}
wait_for "the headless rendering at 30 bits (compare.txt in $work)" shows
xdotool key Escape
ends_with_status_zero Esc
echo "window_depth: 30 bits drawn as at 24, 8 bits refused in one line: ok"
