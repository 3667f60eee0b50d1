#!/usr/bin/env bash
# Paste in the real panelplot window: the clipboard (set by xclip) holds a
# formula as printed, "x²/4−3"; Ctrl+V pastes it after typed text, and
# after Enter (a new formula) Shift+Insert pastes it alone; each time the
# window must show the headless rendering of the formula as the line
# spells it.
#
#   window_paste.sh PANELPLOT PANELSHOT WINDOWCOMPARE WORKDIR
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

in_xvfb 1280x1024 120 "$0" "$@"

program=$1 panelshot=$2 windowcompare=$3 work=$4
name=$(basename "$program")
use_work_folder window_paste "$work"

"$panelshot" typed.png '2+x^2/4-3' 20 20 || fail "no reference rendering"
"$panelshot" alone.png 'x^2/4-3' 20 20 || fail "no reference rendering"
printf 'x\xc2\xb2/4\xe2\x88\x923' | xclip -selection clipboard

"$program" </dev/null >program.out 2>program.err &
pid=$!

find_window "$name"
place_picture
left=$(( X + left )) top=$(( Y + top ))   # on the root window

# Polls until the window shows the reference.
shows() {
  for attempt in $(seq 1 20); do
    sleep 0.5
    import -window root -depth 8 root.png
    if "$windowcompare" root.png "$1" "$left" "$top" "$scale"; then return 0; fi
  done
  return 1
}

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool mousemove $(( left + 20 * scale )) $(( top + 20 * scale ))
sleep 0.5
xdotool type --delay 50 "2+"
xdotool key ctrl+v
xdotool key Return
shows typed.png || fail "Ctrl+V: the window does not show 2+x^2/4-3 (root.png, typed.png in $work)"

xdotool key Return
sleep 0.3
xdotool key shift+Insert
xdotool key Return
shows alone.png || fail "Shift+Insert: the window does not show x^2/4-3 (root.png, alone.png in $work)"

xdotool key Escape
ends_with_status_zero Esc
echo "window_paste: ok"
