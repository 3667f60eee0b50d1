#!/usr/bin/env bash
# CPU of panelplot in its real window beside gnuplot's x11 terminal, on
# virtual displays (Xvfb), taken in turn in one run:
#   moves   CPU % of one core while the mouse moves over the plot: 600
#           moves 10 ms apart, each a cross-hair step.  At scale 2 (a
#           1600x1200 display, the window 1280x960) and in full screen on
#           1600x1200 (Alt+Enter under openbox).  gnuplot: `plot sin(x)/x`
#           in an x11 window of the same size (in place of full screen one
#           covering the display), its mouse on, so that every move writes
#           the coordinates; gnuplot and gnuplot_x11 counted together.
#           Each program alone, and with the X server's CPU over the same
#           moves ("panelplot+X", "gnuplot+X"): what drawing costs on both
#           sides of the connection.
#           panelplot's CPU is taken without FUNCPLOT_PRESENT_STATS, whose
#           line a present (a write to a file) is no part of the program's
#           work.
#   pixels  window pixels panelplot sent per present during the same moves
#           made again (median; by the backend's own count,
#           FUNCPLOT_PRESENT_STATS, in a run of its own).
#   redraw  ms of CPU per key that redraws the plot (300 keys 20 ms apart,
#           each presented on its own, counted by the same report), at scale
#           2 on 1600x1200 and in full screen on 3840x2160.
#
#   window_cpu.sh PANELPLOT
#
# Prints "moves scale2 panelplot 2.7" and the like, in %, "pixels scale2
# 1900", and "redraw scale2 0.9" in ms; gnuplot's lines only where
# gnuplot's x11 terminal is installed.  CPU from /proc/PID/task/*/schedstat (all
# threads), in the scheduler's ns.
set -euo pipefail

program=$1
if [ -z "${WINDOW_CPU_DISPLAY:-}" ]; then
  # -noreset: the server would reset when the last client leaves, and a
  # client connecting meanwhile would be refused.
  for display in 1600x1200 3840x2160; do
    env WINDOW_CPU_DISPLAY=$display timeout 300 xvfb-run -a -s "-screen 0 ${display}x24 -noreset" "$0" "$@" \
      </dev/null || echo "window_cpu: the figures on $display failed" >&2
  done
  exit 0
fi

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
# The X server: xvfb-run's own Xvfb, this script's sibling.
xserver=$(pgrep -x -P "$PPID" Xvfb | head -n 1 || true)

# CPU time in ns of the processes named, their threads and children, by
# the scheduler's own count (/proc/PID/task/*/schedstat; clock ticks are
# too coarse for a few seconds of light work).
cpu_ns() {
  local t=0 p
  for p in "$@" $(pgrep -P "$(echo "$@" | tr ' ' ,)" || true); do
    t=$(( t + $(cat /proc/"$p"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}') ))
  done
  echo "$t"
}

# CPU % of one core of the processes while xdotool plays the moves given,
# then the same with the X server's: "PROGRAM-CPU BOTH-CPU".
cpu_while() {
  local procs=$1 t0 t1 x0 x1 s0 s1
  shift
  t0=$(cpu_ns $procs) x0=$(cpu_ns ${xserver:-0}) s0=$(date +%s.%N)
  xdotool "$@"
  t1=$(cpu_ns $procs) x1=$(cpu_ns ${xserver:-0}) s1=$(date +%s.%N)
  awk -v d=$(( t1 - t0 )) -v x=$(( x1 - x0 )) -v a="$s0" -v b="$s1" \
    'BEGIN {printf "%.2f %.2f\n", 100 * d / 1e9 / (b - a), 100 * (d + x) / 1e9 / (b - a)}'
}

# 600 moves 10 ms apart from (X, Y), STEP display pixels a move: to and fro
# over 350 steps, drifting down and up over 50.
moves() {
  local x=$1 y=$2 step=$3 i k
  path=()
  for i in $(seq 0 599); do
    k=$(( i % 700 ))
    [ $k -ge 350 ] && k=$(( 700 - k ))
    path+=(mousemove $(( x + step * k )) $(( y + step * (i % 50) )) sleep 0.01)
  done
}

# panelplot started with a formula drawn: pid and window; with "stats",
# each present reported in $work/panelplot.err.
start_panelplot() {
  if [ "${1:-}" = stats ]; then
    FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >/dev/null 2>"$work/panelplot.err" &
  else
    env -u FUNCPLOT_PRESENT_STATS "$program" </dev/null >/dev/null 2>"$work/panelplot.err" &
  fi
  pid=$!
  pids+=("$pid")
  window=$(timeout 20 xdotool search --sync --name '^panelplot$' | head -n 1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool type --delay 20 'sin(x)/x'
  xdotool key Return
  sleep 1
}

# Where the picture stands, after the window has WIDTH columns (if given).
place() {
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ -z "${1:-}" ] || [ "$WIDTH" = "$1" ] && break
    sleep 0.1
  done
  scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
  left=$(( X + (WIDTH - 640 * scale) / 2 )) top=$(( Y + (HEIGHT - 480 * scale) / 2 ))
}

full_screen() {
  xdotool key alt+Return
  place "${WINDOW_CPU_DISPLAY%x*}"
  sleep 1
}

panelplot_moves() {
  local cpu
  moves $(( left + 100 * scale )) $(( top + 150 * scale )) "$scale"
  read -r -a cpu <<<"$(cpu_while "$pid" "${path[@]}")"
  echo "moves $1 panelplot ${cpu[0]}"
  [ -n "$xserver" ] && echo "moves $1 panelplot+X ${cpu[1]}"
}

# The same moves, panelplot started with "stats": the pixels per present.
panelplot_pixels() {
  local before
  moves $(( left + 100 * scale )) $(( top + 150 * scale )) "$scale"
  before=$(grep -c ': present ' "$work/panelplot.err" || true)
  xdotool "${path[@]}"
  echo "pixels $1 $(sed -n 's/^panelplot: present [0-9]*: \([0-9]*\) pixels.*/\1/p' "$work/panelplot.err" |
    tail -n +$(( before + 1 )) | sort -n | awk '{a[NR] = $1} END {print NR ? a[int((NR + 1) / 2)] : "?"}')"
}

# 300 keys that redraw, the pointer resting on the panel; CPU per present.
panelplot_redraws() {
  local before presents t0 t1 keys=()
  xdotool mousemove $(( left + 600 * scale )) $(( top + 300 * scale ))
  sleep 0.5
  for _ in $(seq 300); do keys+=(a); done
  before=$(grep -c ': present ' "$work/panelplot.err" || true)
  t0=$(cpu_ns "$pid")
  xdotool key --delay 20 "${keys[@]}"
  sleep 0.2
  t1=$(cpu_ns "$pid")
  presents=$(( $(grep -c ': present ' "$work/panelplot.err") - before ))
  awk -v d=$(( t1 - t0 )) -v n="$presents" -v what="$1" \
    'BEGIN {if (n >= 270) printf "redraw %s %.2f\n", what, d / 1e6 / n; else print "redraw " what " ?"}'
}

stop_panelplot() {
  xdotool key Escape
  wait "$pid" || true
}

gnuplot_moves() {
  command -v gnuplot >/dev/null && gnuplot -e 'set terminal x11' 2>/dev/null || return 0
  gnuplot -e "set terminal x11 size $2 position 0,0; set mouse; plot sin(x)/x; pause mouse close" \
    </dev/null >/dev/null 2>&1 &
  local gp=$!
  pids+=("$gp")
  window=$(timeout 20 xdotool search --sync --name '^Gnuplot' | head -n 1)
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  moves $(( X + 200 )) $(( Y + 300 )) 2
  local cpu
  read -r -a cpu <<<"$(cpu_while "$gp" "${path[@]}")"
  echo "moves $1 gnuplot ${cpu[0]}"
  [ -n "$xserver" ] && echo "moves $1 gnuplot+X ${cpu[1]}"
  kill "$gp" $(pgrep -P "$gp" || true) 2>/dev/null || true
  wait "$gp" 2>/dev/null || true
}

# Full screen is asked of a window manager: a small one, left running.
start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

case $WINDOW_CPU_DISPLAY in
  1600x1200)
    start_panelplot
    place
    panelplot_moves scale2
    stop_panelplot
    start_panelplot stats
    place
    panelplot_pixels scale2
    panelplot_redraws scale2
    stop_panelplot
    gnuplot_moves scale2 1280,960
    gnuplot_moves fullscreen 1600,1200
    start_openbox
    start_panelplot
    full_screen
    panelplot_moves fullscreen
    stop_panelplot
    start_panelplot stats
    full_screen
    panelplot_pixels fullscreen
    stop_panelplot
    ;;
  3840x2160)
    start_openbox
    start_panelplot stats
    full_screen
    panelplot_redraws fullscreen3840x2160
    stop_panelplot
    ;;
esac
