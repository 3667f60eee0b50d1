#!/usr/bin/env bash
# panelplot's own start on a virtual 1600x1200 display (Xvfb): from the
# moment it is started to its first presented frame (the panel and the
# prompt), and to the frame that shows its first plot, the formula
# `sin(x)/x` typed by xdotool (1 ms a key) as soon as the window is there
# and Enter; by the wall clock the backend writes with each present
# (FUNCPLOT_PRESENT_STATS).  The plot's time includes the look for the
# window (every 10 ms) and xdotool's own start for each step.
#
#   window_start.sh PANELPLOT
#
# Prints "start frame 0.061" and "start plot 0.190", in seconds.
set -euo pipefail

if [ -z "${WINDOW_START_INNER:-}" ]; then
  exec env WINDOW_START_INNER=1 timeout 60 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@" </dev/null
fi

program=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

started=$(date +%s%N)
FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >/dev/null 2>"$work/err" &
pid=$!
# Looked for every 10 ms (xdotool's own --sync waits half a second a look).
window=
for _ in $(seq 2000); do
  window=$(xdotool search --onlyvisible --name '^panelplot$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.01
done
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool type --delay 1 'sin(x)/x'
entered=$(date +%s%N)
xdotool key Return
sleep 1
# The present times, in ms of the wall clock.
times() { sed -n 's/^panelplot: present .* at \([0-9.]*\) ms$/\1/p' "$work/err"; }
times | head -n 1 | awk -v s="$started" '{printf "start frame %.3f\n", ($1 - s / 1e6) / 1000}'
times | awk -v s="$started" -v e="$entered" '$1 > e / 1e6 {printf "start plot %.3f\n", ($1 - s / 1e6) / 1000; exit}'
xdotool key Escape
wait "$pid" || true
