#!/usr/bin/env bash
# The real window on a virtual 1400x1100 display with no window manager:
# the frame drawn by devicedemo must appear at scale 2 (1280x960, centred at
# (60, 70)) pixel for pixel; a window pixel must read the screen pixel drawn
# under it, the picture's last pixel the last screen pixel, and a pointer
# dragged beyond the window the ranges' maxima; real key presses must
# arrive as PC codes; Esc ends the program with status 0 and so does SIGTERM.
#   window_xvfb.sh DEVICEDEMO WINDOWCHECK
set -euo pipefail
demo=$1
check=$2
support=$(dirname "$0")/../support/window.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in 18 16; do
  xvfb-run -a -s "-screen 0 1400x1100x24" bash -c '
    set -euo pipefail
    demo=$1 work=$2 check=$3 mode=$4
    . "$5"
    fail() {
      echo "window_xvfb (mode $mode): $*" >&2
      cat "$work/err.txt" "$work/check.txt" 2>/dev/null >&2 || true
      kill "$pid" 2>/dev/null || true
      exit 1
    }
    "$demo" frame "$work/frame.png" "$mode" > "$work/out.txt" 2> "$work/err.txt" &
    pid=$!
    wait_for "devicedemo to start" grep -q ready "$work/out.txt"
    # The frame is drawn before "ready"; its present follows.
    frame_shown() { import -window root "$work/shot.png" && "$check" "$work/frame.png" "$work/shot.png" 2 >"$work/check.txt"; }
    wait_for "the frame in the window" frame_shown
    height=480; [ "$mode" = 16 ] && height=350
    # Window pixel (601, 301) shows screen pixel (300, 150) at scale 2, or
    # row 109 of the 350 rows stretched to 960.
    mid=150; last=479; [ "$mode" = 16 ] && mid=109 && last=349
    # Each step waits for the line that reports it.
    step() { local want=$1; shift; xdotool "$@"; wait_for "\"$want\"" grep -qx "$want" "$work/out.txt"; }
    step "mouse 300 $mid 0" mousemove $((60 + 601)) $((70 + 301))
    step "mouse 639 $last 0" mousemove $((60 + 1279)) $((70 + 959))
    step "mouse 639 $last 1" mousedown 1
    step "mouse 640 $height 1" mousemove 1390 1090
    xdotool mouseup 1
    step "mouse 0 0 0" mousemove 60 70
    status=0
    if [ "$mode" = 18 ]; then
      xdotool key a Up KP_Add KP_Subtract shift+plus F1 Escape
      wait $pid || status=$?
      keys=$(sed -n "s/^key //p" "$work/out.txt" | tr "\n" " ")
      if [ "$keys" != "97 0 72 43 45 43 0 59 27 " ]; then echo "keys arrived as: $keys" >&2; exit 1; fi
    else
      kill -TERM $pid
      wait $pid || status=$?
    fi
    if [ $status -ne 0 ]; then echo "devicedemo ended with status $status" >&2; exit 1; fi
    for want in "mouse 300 $mid 0" "mouse 639 $last 0" "mouse 639 $last 1" "mouse 640 $height 1" "mouse 0 0 0"; do
      grep -qx "$want" "$work/out.txt" || { echo "no \"$want\" in:" >&2; cat "$work/out.txt" >&2; exit 1; }
    done
    echo "mode $mode: keys, mouse edges and exit status as expected"
  ' bash "$demo" "$work" "$check" "$mode" "$support"
done
