#!/usr/bin/env bash
# panelplot in its real window on a virtual 1600x1200 display (scale 2):
# CPU use while idle in the event loop, with the pointer resting inside the
# plot and outside it, and the pan rate of a mouse button held in the left
# band.
#
#   window_rates.sh PANELPLOT [SECONDS]
#
# Idle: a formula drawn, the mouse resting, CPU % of one core from
# /proc/PID/stat over SECONDS (default 10).  Pan rate: span 100 (each pan
# moves the vertical axis 4.7 px), the button held at (5, 200) for 3 s, the
# axis found in a screenshot; a held band pans on the press and then every
# 100 ms.  Key latency: from `xdotool key` to the first frame presented
# after it (the backend's FUNCPLOT_PRESENT_STATS lines carry the wall
# clock), medians of 10 presses of + and of the arrows; xdotool's own start
# is in both.
set -euo pipefail

if [ -z "${PANEL_RATES_INNER:-}" ]; then
  exec env PANEL_RATES_INNER=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@" </dev/null
fi

program=$1 seconds=${2:-10}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >/dev/null 2>"$work/err" &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^panelplot$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
left=$(( X + (WIDTH - 640 * scale) / 2 ))
top=$(( Y + (HEIGHT - 480 * scale) / 2 ))
to_x() { echo $(( left + $1 * scale + scale / 2 )); }
to_y() { echo $(( top + $1 * scale + scale / 2 )); }

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool type --delay 20 "100"            # no curve: the axes alone
xdotool key Return
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Clock ticks used over the measuring seconds, as % of one core.
cpu_percent() { awk -v d="$1" -v s="$seconds" -v hz="$hz" 'BEGIN{printf "%.1f", 100*d/(s*hz)}'; }
hz=$(getconf CLK_TCK)
# Idle with the pointer resting inside the plot (the cross-hair on it, the
# pointer hidden), then outside it after 300 cross-hair moves were undone.
xdotool mousemove "$(to_x 200)" "$(to_y 200)"
sleep 1
t0=$(ticks); sleep "$seconds"; t1=$(ticks)
echo "idle inside: $(cpu_percent $((t1 - t0)))% of one core over ${seconds} s"
moves=()
for i in $(seq 0 299); do moves+=(mousemove "$(to_x $(( 100 + i )))" "$(to_y 150)" sleep 0.012); done
xdotool "${moves[@]}"
xdotool mousemove "$(to_x 600)" "$(to_y 300)"   # off the plot, off the controls
sleep 1
t0=$(ticks); sleep "$seconds"; t1=$(ticks)
echo "idle: $(cpu_percent $((t1 - t0)))% of one core over ${seconds} s"

# Key to frame: each press well apart, the first present after it.
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
latency() {
  local i at
  for i in $(seq 1 10); do
    for key in "$@"; do
      at=$(date +%s%N)
      xdotool key "$key"
      sleep 0.3
      awk -v at="$at" '/: present .* at / {t = $NF == "ms" ? $(NF - 1) : $NF; if (t * 1e6 > at) {print t - at / 1e6; exit}}' "$work/err"
    done
  done | median
}
printf "key to frame: + %.1f ms, arrows %.1f ms\n" "$(latency plus minus)" "$(latency Left Right Up Down)"

# Span 100: 40 presses of - (each a redraw and a presented frame).
xdotool type --delay 2 -- "$(printf -- '-%.0s' $(seq 1 40))"
sleep 2
xdotool mousemove "$(to_x 5)" "$(to_y 200)"
sleep 0.5
start=$(date +%s.%N)
xdotool mousedown 1
sleep 3
xdotool mouseup 1
stop=$(date +%s.%N)
sleep 0.5
xdotool mousemove "$(to_x 600)" "$(to_y 300)"
sleep 0.5
import -window root -depth 8 "$work/root.png"
row=$(( top + 100 * scale + scale / 2 ))
column=$(convert "$work/root.png" -crop "$(( 470 * scale ))x1+$(( left + 20 * scale ))+$row" +repage txt:- |
         awk -F'[,:]' '/#FFFFFF/ && !found {print $1; found = 1}')
[ -n "$column" ] || { echo "pan: vertical axis not found (panned out of view?)"; exit 1; }
axis=$(( 20 + column / scale ))
awk -v axis="$axis" -v t0="$start" -v t1="$stop" 'BEGIN {
  pans = (axis - 275) / 4.7; secs = t1 - t0;
  printf "held edge band: axis at column %d, about %.0f pans in %.2f s = %.0f pans/s\n", axis, pans, secs, pans / secs }'
xdotool key Escape
wait "$pid" || true
