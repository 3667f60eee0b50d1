#!/usr/bin/env bash
# The real panelplot window under bursts of keys, a resize and the ways it
# ends, on a virtual 1280x1024 display (scale 2), driven by xdotool:
#  - a formula of 60 keys typed 1 ms apart and Enter: the frame presented
#    within 50 ms of the last key (by the backend's own clock,
#    FUNCPLOT_PRESENT_STATS) shows it plotted as the headless run does;
#  - 1,000 random editing keys 1 ms apart (characters, Backspace, Delete,
#    the arrows, Home, End, Enter: formulas plotted, panned and zoomed, the
#    history stepped through) leave the screen the headless run of the
#    same keys leaves;
#  - the window resized under a still pointer: the arrow is drawn where the
#    pointer now is (on EXIT), and a click there, the mouse not moved,
#    leaves with status 0;
#  - SIGINT ends it by that signal (status 130), SIGTERM too (143), and the
#    close button (Alt+F4 under openbox) with status 0.
#
#   window_input.sh PANELPLOT PANELSHOT WORKDIR
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

in_xvfb 1280x1024 150 "$0" "$@"

program=$1 panelshot=$2 work=$3
use_work_folder window_input "$work"

start() {
  FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >program.out 2>program.err &
  pid=$!
  find_window panelplot
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  wait_for "the input focus" focused
  wait_for "the first frame" settled program.err 0
  place_picture
  left=$(( X + left )) top=$(( Y + top ))   # on the root window
}

# The window's picture, back at 640x480, against panelshot's rendering of
# FORMULA (Enter after it) and KEYS with the mouse at (20, 20), where the
# program put the pointer.
same_as_headless() {
  local what=$1 formula=$2 keys=$3 differ
  "$panelshot" reference.png "$formula" 20 20 "$keys" || fail "$what: no reference rendering"
  import -window root -depth 8 root.png
  convert root.png -crop "$(( 640 * scale ))x$(( 480 * scale ))+$left+$top" +repage -sample 640x480 \
    -depth 8 shown.png
  differ=$(compare -metric AE shown.png reference.png null: 2>&1 || true)
  [ "$differ" = 0 ] || fail "$what: $differ pixels differ from the headless run"
}

# 1. A burst of 60 keys, 1 ms apart, and Enter: plotted within 50 ms.
start
line='sin(x)/x*5+cos(x*2)-sqr(x*x+1)/3+exp(x/9)*log(x+2)-tan(x)/77'
[ ${#line} = 60 ] || fail "the line is ${#line} characters"
xdotool type --delay 1 "$line"
xdotool key Return
typed=$(date +%s%N)
wait_for "the plot" settled program.err 1
last=$(sed -n 's/^panelplot: present .* at \([0-9.]*\) ms$/\1/p' program.err | tail -n 1)
late=$(awk -v p="$last" -v t="$typed" 'BEGIN { printf "%.0f", p - t / 1e6 }')
echo "60 keys 1 ms apart and Enter: the last frame $late ms after the last key"
[ "$late" -le 50 ] || fail "the last of 60 keys was presented $late ms after it"
same_as_headless "60 keys" "$line" ""
kill "$pid"
wait "$pid" 2>/dev/null || true

# 2. 1,000 random editing keys, 1 ms apart, against the headless run.
start
names=() shots=''
while read -r name shot; do
  names+=("$name")
  shots+=$shot
done < <(awk 'BEGIN {
  srand(30); n = split("x x x 1 2 3 plus minus asterisk slash parenleft parenright s i n c o period", c, " ")
  split("x x x 1 2 3 + - * / ( ) s i n c o .", t, " ")
  m = split("BackSpace Delete Left Right Home End Up Down Return", k, " ")
  split("{bs} {del} {left} {right} {home} {end} {up} {down} {enter}", u, " ")
  for (i = 0; i < 1000; i++) {
    r = rand()
    if (r < 0.7) { j = 1 + int(rand() * n); print c[j], t[j] }
    else if (r < 0.97) { j = 1 + int(rand() * (m - 1)); print k[j], u[j] }
    else print "Return", "{enter}"
  }}')
[ ${#names[@]} = 1000 ] || fail "${#names[@]} keys made"
before=$(presents program.err)
xdotool key Return
wait_for "the empty formula's plot" settled program.err "$before"
before=$(presents program.err)
xdotool key --delay 1 "${names[@]}"
wait_for "the keys' frames" settled program.err "$before"
same_as_headless "1000 keys" "" "$shots"
kill "$pid"
wait "$pid" 2>/dev/null || true

# 3. A resize under a still pointer: the pointer is read again.  Before it
# the pointer stands over the plot at scale 2; after it, at scale 1, the
# same window pixel is on EXIT.
start
before=$(presents program.err)
xdotool type --delay 20 'sin(x)/x*5'
xdotool key Return
xdotool mousemove --window "$window" 566 455
wait_for "the plot and the cross-hair" settled program.err "$before"
before=$(presents program.err)
xdotool windowsize "$window" 640 480
resized() { place_picture; [ "$scale" = 1 ]; }
wait_for "the window at 640x480" resized
wait_for "the window drawn again" settled program.err "$before"
import -window "$window" -depth 8 resized.png
tip=$(pixel_rgb resized.png 566 455) inner=$(pixel_rgb resized.png 567 457)
[ "$tip" = 000000 ] && [ "$inner" = FFFFFF ] ||
  fail "after the resize no arrow where the pointer is (566, 455): tip $tip, inside $inner"
xdotool mousedown 1 mouseup 1
ends_with_status_zero "a click on EXIT after the resize"

# 4. How it ends: by a signal's own status, or 0 by the close button.
for signal in INT TERM; do
  start
  ends_by_signal "$signal"
done
openbox --sm-disable >openbox.log 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "openbox" wm_runs
start
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key alt+F4
ends_with_status_zero "the close button"
echo "window_input: ok"
