#!/usr/bin/env bash
# The real panelplot and pictureplot in a window on a virtual display, each
# started with descriptor 0, 1 or 2 closed and with all three closed: a
# formula whose evaluation writes "TLOSS error" lines (on standard error
# and the screen), then Print Screen, which says so on standard error; the
# screen is saved and Esc ends the program with status 0.  (With 2 closed, the X connection took its number
# and those lines froze the window.)
#   closed_streams_window.sh PANELPLOT PICTUREPLOT FUNCTION.DAT
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"
panelplot=$1
pictureplot=$2
picture=$3

in_xvfb 1280x1024 120 "$0" "$@"

make_work_folder
cp "$picture" "$work/function.dat"
cd "$work"

fail() {
    echo "closed_streams_window: $name with $closed closed: $*" >&2
    [ -s err.txt ] && head -n 5 err.txt | sed 's/^/  stderr: /' >&2
    exit 1
}

# Starts $program with the descriptors in $closed closed, the others on
# /dev/null, out.txt and err.txt.
start_closed() {
    (
        if [[ " $closed " == *" 0 "* ]]; then exec 0<&-; else exec 0</dev/null; fi
        if [[ " $closed " == *" 1 "* ]]; then exec 1>&-; else exec 1>out.txt; fi
        if [[ " $closed " == *" 2 "* ]]; then exec 2>&-; else exec 2>err.txt; fi
        exec "$program"
    ) &
    pid=$!
}

for program in "$pictureplot" "$panelplot"; do
    name=$(basename "$program")
    for closed in 0 1 2 "0 1 2"; do
        rm -f ./*.png err.txt out.txt
        start_closed
        find_window "$name"
        xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
        wait_for "the input focus" focused
        xdotool type --delay 20 'sin(x*9999999999)'
        xdotool key Return
        # The evaluation under way before Print Screen, where standard
        # error shows it.
        if [[ " $closed " != *" 2 "* ]]; then wait_for "a TLOSS line" grep -q '^sin: TLOSS error$' err.txt; fi
        xdotool key Print
        # Named only once complete.
        wait_for "the screen saved by Print Screen" compgen -G "$name-*.png"
        shot=$(compgen -G "$name-*.png" | head -n 1)
        # The lines are written over the screen too, as they always were.
        shown=$(identify -format '%wx%h %k' "$shot") || fail "$shot is no picture"
        if ! [[ $shown =~ ^640x(350|480)\ ([0-9]+)$ ]] || [ "${BASH_REMATCH[2]}" -le 1 ]; then
            fail "$shot shows $shown"
        fi
        xdotool key Escape
        ends_with_status_zero "Esc"
        if [[ " $closed " != *" 2 "* ]]; then
            grep -q '^sin: TLOSS error$' err.txt || fail "no TLOSS line on standard error"
            grep -q "^$name: screen saved to " err.txt || fail "Print Screen's line is missing"
        fi
    done
done
echo "closed_streams_window: ok"
