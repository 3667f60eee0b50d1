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
    sed 's/^/  stderr: /' "$work/err.txt" >&2 2>/dev/null || true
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
for _ in $(seq 50); do
    mountpoint -q "$mnt" && break
    kill -0 "$fs" 2>/dev/null || break
    sleep 0.1
done
if ! mountpoint -q "$mnt"; then
    echo "nolinkfs_test: cannot mount a FUSE file system; skipped: $(cat "$work/fs.log")"
    exit 77
fi

# The dot names in the backing folder (looked at there, not through the
# mount, which a stalled write holds up).
dot_names() { ls -A "$backing" | grep '^\.' || true; }

# Waits up to 10 s for a dot name ending in .PID.0 of the process PID.
wait_for_dot_name() {
    for _ in $(seq 100); do
        dot_names | grep -q "\.$1\.0\$" && return 0
        sleep 0.1
    done
    fail "no temporary file .NAME.$1.0 appeared: $(dot_names)"
}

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
    "$panelplot" </dev/null >>"$work/out.txt" 2>>"$work/err.txt" &
    pid=$!
    find_window panelplot
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
    sleep 1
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
    sleep 0.2
done
for _ in $(seq 50); do
    [ "$(grep -c 'screen saved to' "$work/err.txt")" -ge 3 ] && break
    sleep 0.1
done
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
ends_by_signal TERM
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
