#!/usr/bin/env bash
# Print Screen in the real pictureplot window on a virtual display: two
# presses 0.2 s apart make two files whose names sort in the order they were
# made, each a whole 640x350 PNG of the screen; the temporary file a run
# killed by SIGKILL left is removed, another run's kept; in a folder that
# cannot be written a press costs one line on standard error and the
# program runs on.
#   printscreen_window.sh PICTUREPLOT FUNCTION.DAT
set -euo pipefail
program=$1
picture=$2

. "$(dirname "$0")/../support/window.sh"
in_xvfb 1280x1024 120 "$0" "$@"

make_work_folder
mkdir "$work/run"
cp "$picture" "$work/run/function.dat"
cd "$work/run"
true &
gone=$!
wait "$gone"
touch ".pictureplot-screen.$gone.0" ".pictureplot-screen.$$.0"   # a dead run's, and a live one's

fail() {
    echo "printscreen_window: $*" >&2
    sed 's/^/  stderr: /' "$work/err.txt" >&2 || true
    exit 1
}

"$program" </dev/null >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
find_window pictureplot
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
sleep 1

xdotool key Print
sleep 0.2
xdotool key Print
for _ in $(seq 50); do
    [ "$(grep -c 'screen saved to' "$work/err.txt")" -ge 2 ] && break
    sleep 0.1
done
saved=$(sed -n 's/^pictureplot: screen saved to //p' "$work/err.txt")
[ "$(echo "$saved" | wc -l)" -eq 2 ] || fail "two presses did not save two files"
[ "$(ls -1 ./*.png | wc -l)" -eq 2 ] || fail "not two PNG files: $(ls -a)"
[ "$(echo "$saved" | LC_ALL=C sort)" = "$saved" ] || fail "names do not sort in the order made: $saved"
for f in $saved; do
    [ "$(identify -format '%wx%h' "$f")" = 640x350 ] || fail "$f is not a whole 640x350 picture"
    [ "$(pixel_rgb "$f" 0 0)" = 0000AA ] || fail "$f does not show the picture"
done
[ "$(ls -A | grep '^\.')" = ".pictureplot-screen.$$.0" ] || fail "not only the live run's temporary file left: $(ls -A)"

# The folder goes away under the running program: it cannot be written.
cd "$work"
rm -rf "$work/run"
lines=$(wc -l <"$work/err.txt")
xdotool key Print
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended"
new=$(tail -n +$((lines + 1)) "$work/err.txt")
[ "$(echo "$new" | wc -l)" -eq 1 ] && echo "$new" | grep -q '^pictureplot: cannot save the screen' ||
    fail "not one line for the unwritable folder: $new"

kill -TERM "$pid"
ends_with_status_zero SIGTERM
echo "printscreen_window: ok"
