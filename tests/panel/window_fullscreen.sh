#!/usr/bin/env bash
# Alt+Enter under a window manager (openbox on a virtual 1280x1024
# display), or with --no-wm without one: the real panelplot goes full
# screen and back, and is resized; after every change of size the picture
# stands letterboxed at the largest integer scale of the window's real size,
# its corners the panel's grey, the bars black, and a pointer aimed at
# screen pixel (450, 150) puts the cross-hair there, as the headless
# rendering shows.  It ends by Esc, or without a window manager by a click
# on EXIT, which only lands where the picture really stands.
#
#   window_fullscreen.sh [--no-wm] PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

in_xvfb 1280x1024 150 "$0" "$@"

with_wm=1
if [ "$1" = --no-wm ]; then
  with_wm=0
  shift
fi
program=$1 panelshot=$2 windowcompare=$3 work=$4
use_work_folder window_fullscreen "$work"

wm=
fail() {
  echo "window_fullscreen: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  exit 1
}

"$panelshot" reference.png 'sin(x)/x*5' 450 150 || fail "no reference rendering"

# A window manager announces itself on the root window; it has taken a
# window once it gives it WM_STATE.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
managed() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state'; }

if [ "$with_wm" = 1 ]; then
  openbox --sm-disable >openbox.log 2>&1 &
  wm=$!
  wait_for "openbox to start" wm_running
fi

"$program" </dev/null >program.out 2>program.err &
pid=$!
find_window panelplot
[ "$with_wm" = 1 ] && wait_for "openbox to take the window" managed
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
wait_for "the input focus" focused
xdotool type --delay 30 'sin(x)/x*5'
xdotool key Return

# Reads the window's size, aims at (450, 150) and compares the window's
# own content (positions relative to it: a window manager's frame offsets
# make absolute ones unreliable), until it is the headless rendering.
shows_at() {
  local stage=$1 expect_width=$2
  place_picture
  [ -n "$expect_width" ] && [ "$WIDTH" != "$expect_width" ] && return 1
  xdotool mousemove --window "$window" $(( left + 450 * scale + scale / 2 )) $(( top + 150 * scale + scale / 2 ))
  import -window "$window" -depth 8 "$stage.png"
  "$windowcompare" "$stage.png" reference.png "$left" "$top" "$scale" 0 >compare.txt
}
check() {
  local stage=$1 expect_width=${2:-}
  wait_for "the headless rendering $stage${expect_width:+ at width $expect_width} (compare.txt in $work)" \
    shows_at "$stage" "$expect_width"
  # The picture's corners show the panel's grey.
  local corner
  for corner in "$left $top" "$(( left + 640 * scale - 1 )) $top" "$left $(( top + 480 * scale - 1 ))" \
    "$(( left + 640 * scale - 1 )) $(( top + 480 * scale - 1 ))"; do
    # shellcheck disable=SC2086
    [ "$(pixel_rgb "$stage.png" $corner)" = AAAAAA ] || fail "$stage: the picture's corner at $corner is not the panel's"
  done
  # The bars above and below (or beside) the picture are black.
  local bar
  if [ "$top" -gt 0 ]; then
    bar=$(pixel_rgb "$stage.png" $(( WIDTH / 2 )) $(( top - 1 )))
    [ "$bar" = 000000 ] || fail "$stage: the bar above the picture is $bar"
  fi
  if [ "$left" -gt 0 ]; then
    bar=$(pixel_rgb "$stage.png" $(( left - 1 )) $(( HEIGHT / 2 )))
    [ "$bar" = 000000 ] || fail "$stage: the bar left of the picture is $bar"
  fi
  echo "$stage: ${WIDTH}x${HEIGHT}, scale $scale: as rendered"
}

check windowed
windowed_width=$WIDTH windowed_height=$HEIGHT
xdotool key alt+Return
check fullscreen 1280
[ "$HEIGHT" = 1024 ] || fail "full screen is ${WIDTH}x${HEIGHT}"
xdotool key alt+Return
check back "$windowed_width"
[ "$HEIGHT" = "$windowed_height" ] || fail "back from full screen at ${WIDTH}x${HEIGHT}"
xdotool windowsize "$window" 1000 700
check resized 1000

if [ "$with_wm" = 1 ]; then
  xdotool key Escape
  ends_with_status_zero Esc
  kill "$wm" 2>/dev/null || true
else
  place_picture
  xdotool mousemove --window "$window" $(( left + 565 * scale + scale / 2 )) $(( top + 454 * scale + scale / 2 )) click 1
  ends_with_status_zero "a click on EXIT"
fi
echo "window_fullscreen: ok"
