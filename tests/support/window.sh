# Sourced by the real-window and package tests: their shared steps.  Uses
# fail, the caller's own or the one below.
#
#   in_xvfb SCREEN SECONDS "$0" "$@"   runs the script again on a virtual
#                                      display of SCREEN (WxH), for at most
#                                      SECONDS, the server given
#                                      $xvfb_options too (if set); returns
#                                      at once when already on it
#   find_window TITLE                  window: the first window titled TITLE
#   place_picture                      from $window: X Y WIDTH HEIGHT, scale
#                                      (the largest whole multiple of 640x480
#                                      that fits) and left top, the picture's
#                                      corner inside the window
#   wait_for WHAT COMMAND [ARG...]     runs COMMAND every 30 ms until it
#                                      succeeds, for at most wait_seconds
#                                      (20 unless set); else fails "waited
#                                      N s for WHAT", or at once "the
#                                      program ended while waiting for WHAT"
#                                      when $pid (if set) has ended
#   focused                            true when $window has the input focus
#   presents FILE                      how many presents the program's
#                                      standard error FILE reports (run with
#                                      FUNCPLOT_PRESENT_STATS=1)
#   settled FILE N                     true when FILE reports more than N
#                                      presents and none in the last 250 ms:
#                                      what input N presents ago asked for is
#                                      drawn and sent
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
  exec env FUNCPLOT_IN_XVFB=1 timeout "$seconds" xvfb-run -a -s "-screen 0 ${screen}x24 ${xvfb_options:-}" "$@" </dev/null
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

now_us() { echo "${EPOCHREALTIME//[.,]/}"; }

# A wait polls rather than sleeps a guess: as short as the machine allows,
# and as long as a loaded one needs.
wait_for() {
  local what=$1 limit=${wait_seconds:-20} alive
  shift
  local end=$(( $(now_us) + limit * 1000000 ))
  while :; do
    alive=1
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && alive=0
    "$@" && return 0
    [ "$alive" = 1 ] || fail "the program ended while waiting for $what"
    [ "$(now_us)" -lt "$end" ] || fail "waited $limit s for $what"
    sleep 0.03
  done
}

focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }

presents() { grep -c ': present [0-9]*: ' "$1" || true; }

# The present lines carry the wall clock in ms, as EPOCHREALTIME reads it.
settled() {
  local last
  [ "$(presents "$1")" -gt "$2" ] || return 1
  last=$(grep ': present [0-9]*: ' "$1" | tail -n 1 | sed -n 's/.* at \([0-9]*\)\.[0-9]* ms$/\1/p')
  [ -n "$last" ] && [ $(( $(now_us) / 1000 - last )) -ge 250 ]
}

# The program $pid ended within 10 s after $1 with status $2.
ends_with_status() {
  local status=0 end=$(( $(now_us) + 10000000 ))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(now_us)" -lt "$end" ] || fail "still running 10 s after $1"
    sleep 0.03
  done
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
