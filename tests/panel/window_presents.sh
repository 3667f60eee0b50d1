#!/usr/bin/env bash
# How the real panelplot presents, on a virtual 1280x1024 display (scale 2),
# started under an address-space limit of LIMIT KiB (300000, in which a
# Mesa renderer crashes while starting; "unlimited" under AddressSanitizer):
#  - with its window open the process maps no OpenGL library (libGL,
#    libEGL, libLLVM, Mesa's drivers);
#  - it draws: the window shows the headless rendering of the same input,
#    also after 50 cross-hair moves each presented on its own, so the
#    changed rectangles left nothing of the old cross-hairs behind;
#  - by the backend's own count (FUNCPLOT_PRESENT_STATS) the first present
#    sends all of the window and each cross-hair move under 1 % of the
#    picture;
#  - the pixels go through memory shared with the X server, one segment of
#    the window's size (none of SDL's beside it); with "noshm", on a server
#    without MIT-SHM, through SDL's window surface, with no segment, and
#    all of the above holds as well.
#
#   window_presents.sh PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR LIMIT [shm|noshm]
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

[ "${6:-}" = noshm ] && xvfb_options="-extension MIT-SHM"
in_xvfb 1280x1024 120 "$0" "$@"

program=$1 panelshot=$2 windowcompare=$3 work=$4 limit=$5 shm=${6:-shm}
use_work_folder window_presents "$work"
formula='sin(x)/x*5'

"$panelshot" reference.png "$formula" 450 150 || fail "no reference rendering"
"$panelshot" start.png "$formula" 400 120 || fail "no reference rendering"

(ulimit -v "$limit"; exec env FUNCPLOT_PRESENT_STATS=1 "$program" </dev/null >program.out 2>program.err) &
pid=$!
find_window panelplot
place_picture
[ "$scale" = 2 ] || fail "window of ${WIDTH}x${HEIGHT}, scale $scale"
window_width=$WIDTH window_height=$HEIGHT
left=$(( X + left )) top=$(( Y + top ))   # on the root window
at() { echo $(( left + $1 * scale + scale / 2 )) $(( top + $2 * scale + scale / 2 )); }

# 1. No OpenGL behind the window surface.
gl=$(grep -E 'lib(GL|EGL|LLVM|gallium)|/dri/' "/proc/$pid/maps" | awk '{print $NF}' | sort -u || true)
[ -z "$gl" ] || fail "the process maps OpenGL: $gl"

# 1b. The window's pixels in shared memory where the server offers it.
segments=$(grep '/SYSV' "/proc/$pid/maps" | cut -d ' ' -f 1 || true)
count=$(echo "$segments" | grep -c . || true)
if [ "$shm" = noshm ]; then
  [ "$count" = 0 ] || fail "without MIT-SHM the process maps $count shared segments"
else
  [ "$count" = 1 ] || fail "$count shared segments, not the one image"
  size=$(( 16#${segments#*-} - 16#${segments%-*} )) image=$(( window_width * window_height * 4 ))
  [ "$size" -ge "$image" ] && [ "$size" -lt $(( image + 65536 )) ] ||
    fail "a shared segment of $size bytes for a window of ${window_width}x${window_height}"
fi

# 2. It draws, and partial presents leave the window right.
shows() {
  import -window root -depth 8 root.png
  "$windowcompare" root.png "$1" "$left" "$top" "$scale" 0 >compare.txt
}
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
wait_for "the input focus" focused
xdotool type --delay 30 "$formula"
xdotool key Return
xdotool mousemove $(at 400 120)
# The plot drawn and sent before the moves are counted.
wait_for "the plot with the cross-hair at (400, 120) (compare.txt in $work)" shows start.png
wait_for "the presents to stop" settled program.err 0
before=$(presents program.err)
# 30 ms apart, so that each move is a pass and a present of its own.
moves=()
for i in $(seq 1 50); do moves+=(mousemove $(at $(( 400 + i )) $(( 120 + 30 * i / 50 ))) sleep 0.03); done
xdotool "${moves[@]}"
wait_for "the headless rendering after the moves (compare.txt in $work)" shows reference.png

# 3. What the presents sent.
sent() { sed -n 's/^panelplot: present [0-9]*: \([0-9]*\) pixels.*/\1/p' program.err; }
first=$(sent | head -n 1)
[ "$first" = $(( window_width * window_height )) ] || fail "the first present sent $first pixels"
picture=$(( 640 * scale * 480 * scale ))
moved=$(sent | tail -n +$(( before + 1 )))
count=$(echo "$moved" | grep -c . || true)
[ "$count" -ge 10 ] || fail "only $count presents for 50 cross-hair moves"
largest=$(echo "$moved" | sort -n | tail -n 1)
echo "$count presents for 50 cross-hair moves, the largest $largest pixels of the picture's $picture"
[ $(( largest * 100 )) -lt $(( picture * 1 )) ] || fail "a cross-hair move sent $largest pixels"

xdotool key Escape
ends_with_status_zero Esc
echo "window_presents: ok"
