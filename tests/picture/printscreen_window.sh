#!/usr/bin/env bash
# Print Screen in the real pictureplot window on a virtual display: two
# presses 0.2 s apart and then Ctrl+F5 make three files whose names sort in
# the order they were made, each a whole 640x350 PNG of the same screen;
# the temporary file a run killed by SIGKILL left is removed, another run's
# kept; in a folder that cannot be written a press costs one line on
# standard error and the program runs on.  Given OPENBOX, then under that
# window manager binding Print Screen to a tool of its own, as desktops do:
# Print Screen saves nothing and Ctrl+F5 saves the same screen again.
#   printscreen_window.sh PICTUREPLOT FUNCTION.DAT [OPENBOX]
set -euo pipefail
program=$1
picture=$2
openbox=${3:-}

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

# The count of saved screens in $work/err.txt has reached $1.
saves_reach() { [ "$(grep -c 'screen saved to' "$work/err.txt")" -ge "$1" ]; }
# The window shows the picture (its top left pixel the picture's blue) and
# has the input focus: the program has drawn what it starts with.
started() {
    focused || return 1
    place_picture
    import -window "$window" -depth 8 "$work/window.png"
    [ "$(pixel_rgb "$work/window.png" "$left" "$top")" = 0000AA ]
}
wait_for "the picture in the window" started
# True if two pictures have the same pixels.
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

xdotool key Print
sleep 0.2   # the presses' pace is the input
xdotool key Print
sleep 0.2
xdotool key ctrl+F5
wait_for "three saved screens" saves_reach 3
saved=$(sed -n 's/^pictureplot: screen saved to //p' "$work/err.txt")
[ "$(echo "$saved" | wc -l)" -eq 3 ] || fail "two Print Screens and a Ctrl+F5 did not save three files"
[ "$(ls -1 ./*.png | wc -l)" -eq 3 ] || fail "not three PNG files: $(ls -a)"
[ "$(echo "$saved" | LC_ALL=C sort)" = "$saved" ] || fail "names do not sort in the order made: $saved"
first=$(head -n 1 <<<"$saved")
for f in $saved; do
    [ "$(identify -format '%wx%h' "$f")" = 640x350 ] || fail "$f is not a whole 640x350 picture"
    [ "$(pixel_rgb "$f" 0 0)" = 0000AA ] || fail "$f does not show the picture"
    same_pixels "$f" "$first" || fail "$f is not the screen $first shows"
done
[ "$(ls -A | grep '^\.')" = ".pictureplot-screen.$$.0" ] || fail "not only the live run's temporary file left: $(ls -A)"
cp "$first" "$work/without-wm.png"

# The folder goes away under the running program: it cannot be written.
cd "$work"
rm -rf "$work/run"
lines=$(wc -l <"$work/err.txt")
xdotool key Print
refused() { grep -q '^pictureplot: cannot save the screen' "$work/err.txt"; }
wait_for "a line for the unwritable folder" refused
kill -0 "$pid" 2>/dev/null || fail "the program ended"
kill -TERM "$pid"
ends_with_status_zero SIGTERM
# Read once the program has ended: nothing more can come.
new=$(tail -n +$((lines + 1)) "$work/err.txt")
[ "$(echo "$new" | wc -l)" -eq 1 ] || fail "not one line for the unwritable folder: $new"
echo "printscreen_window: no window manager: ok"
[ -n "$openbox" ] || exit 0

# Under openbox, Print Screen bound to a tool of its own.
# The tool leaves a file, so that the test knows the key went to it.
cat >"$work/rc.xml" <<END
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="Print"><action name="Execute"><command>touch $work/print-taken</command></action></keybind>
  </keyboard>
</openbox_config>
END
"$openbox" --sm-disable --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
wm=$!
trap '{ [ -n "$pid" ] && kill "$pid" 2>/dev/null; } || true; kill "$wm" 2>/dev/null || true; rm -rf "$work"' EXIT
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "openbox to start" wm_running
mkdir "$work/wm"
cp "$picture" "$work/wm/function.dat"
cd "$work/wm"
"$program" </dev/null >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
find_window pictureplot
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
wait_for "the picture in the window under openbox" started
xdotool key Print
wait_for "openbox's tool for Print Screen" test -e "$work/print-taken"
xdotool key ctrl+F5
wait_for "Ctrl+F5 to save under openbox" saves_reach 1
kill -TERM "$pid"
ends_with_status_zero SIGTERM
# Had Print Screen reached the program too, its file would come first.
[ "$(grep -c 'screen saved to' "$work/err.txt")" = 1 ] || fail "Print Screen reached the program under openbox"
shot=$(sed -n 's/^pictureplot: screen saved to //p' "$work/err.txt")
same_pixels "$shot" "$work/without-wm.png" || fail "Ctrl+F5 under openbox did not save what Print Screen saved"
echo "printscreen_window: under openbox: ok"
