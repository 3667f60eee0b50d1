#!/usr/bin/env bash
# Print Screen and picturetool on a file system that refuses hard links,
# O_TMPFILE and rename flags (nolinkfs over a temporary folder): three
# screens from the real panelplot window and two pictures, each whole under
# its usual name and nothing else left; a writer killed by SIGKILL in the
# middle of its temporary file leaves it, and the next run removes it; then
# picturetool's process tests (kills, kept modes, long names) run there.
# Exit 77 (skipped) without /dev/fuse or where the mount is refused.
#   nolinkfs_test.sh NOLINKFS PANELPLOT PICTURETOOL PROCESS_TESTS FUNCTION.DAT
set -euo pipefail
nolinkfs=$1
panelplot=$2
picturetool=$3
process_tests=$4
picture=$5

[ -c /dev/fuse ] || { echo "nolinkfs_test: no /dev/fuse; skipped"; exit 77; }

. "$(dirname "$0")/../support/window.sh"
in_xvfb 1280x1024 280 "$0" "$@"

fail() {
    echo "nolinkfs_test: $*" >&2
    grep -v ': present [0-9]*: ' "$work/err.txt" | sed 's/^/  stderr: /' >&2 2>/dev/null || true
    sed 's/^/  /' "$work/fs.log" >&2 2>/dev/null || true
    exit 1
}

work=$(mktemp -d)
backing=$work/backing
mnt=$work/mnt
stall=$work/stall   # while it exists, writes into dot names wait
pid=
fs=
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
    rm -f "$stall"
    cd /
    if mountpoint -q "$mnt"; then fusermount3 -u "$mnt" 2>/dev/null || umount -l "$mnt" || true; fi
    if [ -n "$fs" ]; then wait "$fs" 2>/dev/null || true; fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
mkdir "$backing" "$mnt"
touch "$work/err.txt"

NOLINKFS_STALL=$stall "$nolinkfs" "$backing" "$mnt" 2>"$work/fs.log" &
fs=$!
# Mounted, or the file system gave up.
mounted_or_gone() { mountpoint -q "$mnt" || ! kill -0 "$fs" 2>/dev/null; }
wait_seconds=5 wait_for "the FUSE mount" mounted_or_gone
if ! mountpoint -q "$mnt"; then
    echo "nolinkfs_test: cannot mount a FUSE file system; skipped: $(cat "$work/fs.log")"
    exit 77
fi

# The dot names in the backing folder (looked at there, not through the
# mount, which a stalled write holds up).
dot_names() { ls -A "$backing" | grep '^\.' || true; }

# Waits up to 10 s for a dot name ending in .PID.0 of the process PID.
has_dot_name() { dot_names | grep -q "\.$1\.0\$"; }
wait_for_dot_name() { wait_seconds=10 wait_for "a temporary file .NAME.$1.0" has_dot_name "$1"; }

# Kills the process pid in the middle of its temporary file, which stays.
kill_in_the_middle() {
    wait_for_dot_name "$pid"
    kill -9 "$pid"
    rm -f "$stall"
    wait "$pid" 2>/dev/null || true
    killed=$pid
    pid=
    dot_names | grep -q "\.$killed\.0\$" || fail "the killed run left no temporary file"
}

start_panelplot() {
    local before
    before=$(presents "$work/err.txt")
    FUNCPLOT_PRESENT_STATS=1 "$panelplot" </dev/null >>"$work/out.txt" 2>>"$work/err.txt" &
    pid=$!
    find_window panelplot
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
    # The program's first screen drawn (Print Screen takes what is shown).
    wait_for "the input focus" focused
    wait_for "the first screen" settled "$work/err.txt" "$before"
}

# ---- Print Screen ----
cd "$mnt"
touch "$stall"
start_panelplot
xdotool key Print
kill_in_the_middle

start_panelplot
for _ in 1 2 3; do
    xdotool key Print
    sleep 0.2   # the presses' pace is the input
done
saves_reach() { [ "$(grep -c 'screen saved to' "$work/err.txt")" -ge "$1" ]; }
wait_for "three saved screens" saves_reach 3
saved=$(sed -n 's/^panelplot: screen saved to //p' "$work/err.txt")
[ "$(echo "$saved" | wc -l)" -eq 3 ] || fail "three presses did not save three files"
[ "$(ls -A | grep -c .)" -eq 3 ] || fail "not three files: $(ls -A)"
[ "$(echo "$saved" | LC_ALL=C sort)" = "$saved" ] || fail "names do not sort in the order made: $saved"
for f in $saved; do
    echo "$f" | grep -Eq '^panelplot-[0-9]{8}-[0-9]{6}(_0[23])?\.png$' || fail "an unusual name: $f"
    [ "$(identify -format '%wx%h' "$f")" = 640x480 ] || fail "$f is not a whole 640x480 picture"
    [ "$(pixel_rgb "$f" 0 0)" = "$(pixel_rgb "$(echo "$saved" | head -n 1)" 0 0)" ] || fail "$f differs"
    cmp -s <(convert "$f" rgb:-) <(convert "$(echo "$saved" | head -n 1)" rgb:-) || fail "$f shows another screen"
done
kill -TERM "$pid"
ends_with_status_zero SIGTERM
grep -q 'link refused' "$work/fs.log" && grep -q 'rename flags refused' "$work/fs.log" ||
    fail "the file system was not asked for a link and a rename without replacing"

# ---- picturetool ----
"$picturetool" decode "$picture" "$work/in.png"
"$picturetool" encode "$work/in.png" "$work/reference.dat"
long=$(printf 'p%.0s' $(seq 246)).dat   # 250 characters
for name in one.dat "$long" "$long"; do
    "$picturetool" encode "$work/in.png" "$mnt/$name" 2>>"$work/err.txt" || fail "encode into $name failed"
    cmp -s "$work/reference.dat" "$mnt/$name" || fail "$name is not the whole picture"
done
touch "$stall"
"$picturetool" encode "$work/in.png" "$mnt/$long" &
pid=$!
kill_in_the_middle
cmp -s "$work/reference.dat" "$mnt/$long" || fail "the killed run changed its OUT"
"$picturetool" encode "$work/in.png" "$mnt/$long" 2>>"$work/err.txt" || fail "the run after the kill failed"
[ -z "$(dot_names)" ] || fail "temporary files left: $(dot_names)"
[ "$(ls -A "$mnt" | grep -c '\.dat$')" -eq 2 ] || fail "not the two pictures: $(ls -A "$mnt")"

# ---- picturetool's process tests, here ----
TEST_TMPDIR=$mnt "$process_tests" --gtest_brief=1 --gtest_filter="$(printf 'Process.Picturetool%s:' \
    KilledAtAnyMomentLeavesNoTemporaryFile RemovesTheDotNameOfADeadRun WritesThroughASymbolicLink \
    KeepsTheModeAndOwnerOfAReplacedFile WritesALongNameAgainAndAgain)" || fail "the process tests failed here"
echo "nolinkfs_test: ok"
