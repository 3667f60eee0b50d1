#!/usr/bin/env bash
# How often panelplot and gnuplot's x11 terminal wake when nothing happens,
# in one run on a virtual 1600x1200 display (Xvfb): the context switches
# of the program's threads (voluntary and not, /proc/PID/task/*/status)
# over SECONDS (default 10), the mouse still.
#   prompt   panelplot at its formula line
#   plot     panelplot with sin(x)/x drawn, the pointer resting over the
#            plot (the cross-hair on it)
#   gnuplot  `plot sin(x)/x` in an x11 window, its mouse on, the pointer
#            resting over the plot; gnuplot and gnuplot_x11 together (left
#            out where gnuplot's x11 terminal is not installed)
#
#   window_wakeups.sh PANELPLOT [SECONDS]
#
# Prints "wakeups prompt panelplot 3" and the like: switches over the
# whole SECONDS.
set -euo pipefail

if [ -z "${WINDOW_WAKEUPS_INNER:-}" ]; then
  exec env WINDOW_WAKEUPS_INNER=1 timeout 120 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@" </dev/null
fi

program=$1 seconds=${2:-10}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# Context switches so far of the processes given and their children.
switches() {
  local p t n=0
  for p in "$@" $(pgrep -P "$(echo "$@" | tr ' ' ,)" || true); do
    for t in /proc/"$p"/task/*/status; do
      n=$(( n + $(awk '/^(non)?voluntary_ctxt_switches:/ {s += $2} END {print s + 0}' "$t" 2>/dev/null || echo 0) ))
    done
  done
  echo "$n"
}

# Switches of the processes over the measuring seconds.
over() {
  local a b
  a=$(switches "$@")
  sleep "$seconds"
  b=$(switches "$@")
  echo $(( b - a ))
}

"$program" </dev/null >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
window=$(timeout 20 xdotool search --sync --name '^panelplot$' | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1
echo "wakeups prompt panelplot $(over "$pid")"
xdotool type --delay 20 'sin(x)/x'
xdotool key Return
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $(( X + WIDTH / 4 )) $(( Y + HEIGHT / 3 ))
sleep 1
echo "wakeups plot panelplot $(over "$pid")"
xdotool key Escape
wait "$pid" || true

if command -v gnuplot >/dev/null && gnuplot -e 'set terminal x11' 2>/dev/null; then
  gnuplot -e "set terminal x11 size 1280,960 position 0,0; set mouse; plot sin(x)/x; pause mouse close" \
    </dev/null >/dev/null 2>&1 &
  gp=$!
  pids+=("$gp")
  window=$(timeout 20 xdotool search --sync --name '^Gnuplot' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + 400 )) $(( Y + 300 ))
  sleep 1
  echo "wakeups plot gnuplot $(over "$gp")"
fi
