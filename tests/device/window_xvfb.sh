#!/bin/sh
# The real window on a virtual 1280x1024 display: the frame drawn by
# devicedemo must appear at scale 2, pixel for pixel, and SIGTERM must end
# the program with status 0.
#   window_xvfb.sh DEVICEDEMO WINDOWCHECK
set -eu
demo=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in 18 16; do
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    set -eu
    "$1" frame "$2/frame.png" "$4" > "$2/out.txt" 2> "$2/err.txt" &
    pid=$!
    i=0
    until grep -q ready "$2/out.txt" 2>/dev/null; do
      i=$((i + 1))
      if [ $i -gt 300 ] || ! kill -0 $pid 2>/dev/null; then cat "$2/err.txt" >&2; echo "devicedemo did not start" >&2; exit 1; fi
      sleep 0.1
    done
    sleep 1
    import -window root "$2/shot.png"
    kill -TERM $pid
    status=0
    wait $pid || status=$?
    if [ $status -ne 0 ]; then echo "devicedemo ended with status $status after SIGTERM" >&2; exit 1; fi
    "$3" "$2/frame.png" "$2/shot.png" 2
  ' sh "$demo" "$work" "$check" "$mode"
done
