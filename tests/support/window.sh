# Sourced by the real-window and package tests: their shared steps.  Uses
# fail, the caller's own or the one below.
#
#   in_xvfb SCREEN SECONDS "$0" "$@"   runs the script again on a virtual
#                                      display of SCREEN (WxH), for at most
#                                      SECONDS; returns at once when already
#                                      on it
#   find_window TITLE                  window: the first window titled TITLE
#   place_picture                      from $window: X Y WIDTH HEIGHT, scale
#                                      (the largest whole multiple of 640x480
#                                      that fits) and left top, the picture's
#                                      corner inside the window
#   ends_with_status_zero WHAT         after the action WHAT that should end
#                                      the program $pid: waits up to 10 s for
#                                      it, requires status 0, clears pid
#   ends_by_signal NAME                sends SIGNAME (INT, TERM) to $pid: it
#                                      must end by that signal within 10 s,
#                                      the status 128 + its number as the
#                                      shell sees it; clears pid
#   make_work_folder                   work: a new folder, removed on exit
#                                      with the program $pid (if any) killed
#   use_work_folder NAME DIR           works in DIR (made if missing, its
#                                      PNGs removed), pid cleared; fail then
#                                      says "NAME: MESSAGE" on stderr, kills
#                                      the program $pid (if any), exits 1
#   pixel_rgb FILE X Y                 the colour of pixel (X, Y) of an
#                                      image file, as RRGGBB in capitals
#   window_icon_is PROGRAM ICONS       $window's _NET_WM_ICON holds exactly
#                                      PROGRAM's icon at 16, 32, 48 and 64
#                                      pixels, as ICONS/PROGRAM-N.png
#                                      (tools/makeicon) shows it, and
#                                      those PNGs are no other program's

in_xvfb() {
  [ -n "${FUNCPLOT_IN_XVFB:-}" ] && return 0
  local screen=$1 seconds=$2
  shift 2
  exec env FUNCPLOT_IN_XVFB=1 timeout "$seconds" xvfb-run -a -s "-screen 0 ${screen}x24" "$@" </dev/null
}

find_window() {
  window=$(timeout 20 xdotool search --sync --name "^$1\$" | head -n 1) || fail "no window $1"
  [ -n "$window" ] || fail "no window $1"
}

place_picture() {
  eval "$(xdotool getwindowgeometry --shell "$window")"   # X Y WIDTH HEIGHT
  scale=$(( WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480 ))
  [ "$scale" -ge 1 ] || fail "a window of ${WIDTH}x${HEIGHT}"
  left=$(( (WIDTH - 640 * scale) / 2 ))
  top=$(( (HEIGHT - 480 * scale) / 2 ))
}

# The program $pid ended within 10 s after $1 with status $2.
ends_with_status() {
  local status=0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running after $1"
  wait "$pid" || status=$?
  pid=
  [ "$status" = "$2" ] || fail "exit status $status after $1, not $2: $(cat program.err 2>/dev/null || true)"
}
ends_with_status_zero() { ends_with_status "$1" 0; }
ends_by_signal() {
  kill -s "$1" "$pid"
  ends_with_status "SIG$1" $(( 128 + $(kill -l "$1") ))
}

use_work_folder() {
  test_name=$1
  mkdir -p "$2"
  cd "$2"
  rm -f ./*.png
  pid=
}
fail() { echo "${test_name:-test}: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

make_work_folder() {
  work=$(mktemp -d)
  pid=
  trap '{ [ -n "$pid" ] && kill "$pid" 2>/dev/null; } || true; rm -rf "$work"' EXIT
}

pixel_rgb() { convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }

window_icon_is() {
  local program=$1 icons=$2 size other expected actual
  for other in panelplot panelplot30 pictureplot; do
    [ "$other" = "$program" ] && continue
    for size in 16 32 48 64; do
      if cmp -s "$icons/$program-$size.png" "$icons/$other-$size.png"; then fail "$program's icon is $other's at $size"; fi
    done
  done
  # Each size as the property lists it: width, height, then opaque ARGB.
  expected=$(for size in 16 32 48 64; do
    echo "$size"
    echo "$size"
    convert "$icons/$program-$size.png" -depth 8 rgb:- | od -An -v -tu1 | tr -s ' ' '\n' | grep . | paste - - - |
      awk '{ printf "%.0f\n", 4278190080 + $1 * 65536 + $2 * 256 + $3 }'
  done)
  actual=$(xprop -id "$window" -notype 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = //p' | tr -s ', ' '\n\n')
  [ -n "$actual" ] || fail "$program's window has no _NET_WM_ICON"
  [ "$actual" = "$expected" ] || fail "$program's window icon is not its own at 16, 32, 48 and 64 pixels: sizes $(
    awk 'NR == 1 || NR == skip { printf "%s ", $1; skip = NR + $1 * $1 + 2 }' <<<"$actual")"
}
