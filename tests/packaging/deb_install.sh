#!/usr/bin/env bash
# Checks the Debian package as a file (deb_check.sh), then installs it on
# this machine, uses it as a user would, and removes it again, leaving the
# machine as it was: the programs start from
# /usr/bin in a window under Xvfb and show their screens, pictureplot shows
# the installed picture whatever folder it starts in, the manual pages
# open with man, and after apt-get remove none of the package's files and
# no package it brought in is left.
#
#   deb_install.sh FUNCPLOT.deb
#
# Needs root (apt-get); elsewhere it says so and skips.  It also skips when
# a funcplot package is installed already, which it must not disturb.
set -euo pipefail
. "$(dirname "$0")/../support/window.sh"

deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "deb_install: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  say "skipped: installing a package needs root (CI runs as root on a throwaway machine)"
  exit 0
fi
if dpkg-query -W -f='${Status}' funcplot 2>/dev/null | grep -q 'ok installed'; then
  say "skipped: a funcplot package is installed already; not touching it"
  exit 0
fi
in_xvfb 1280x1024 300 "$0" "$@"
# First the package as a file: lintian, hardening, its files' checks.
"$here/deb_check.sh" "$deb"

work=$(mktemp -d)
pid=
packages_before=$(dpkg-query -W -f='${Package}\n' | sort)
# Every path the package holds, and which of them were there before it.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$work/paths"
while read -r path; do [ -e "$path" ] || [ -L "$path" ] && echo "$path"; done <"$work/paths" >"$work/present-before" || true

installed_new() { comm -13 <(echo "$packages_before") <(dpkg-query -W -f='${Package}\n' | sort); }
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  new=$(installed_new || true)
  if [ -n "$new" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q $new >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP   # so that a timeout still removes the package

fail() {
  say "$*" >&2
  [ -s "$work/err" ] && sed 's/^/  stderr: /' "$work/err" >&2
  exit 1
}

cd "$(dirname "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  fail "apt-get install failed: $(tail -n 5 "$work/apt.log")"
dpkg -L funcplot >"$work/listed" || fail "dpkg -L lists nothing after the install"
say "installed; new packages: $(installed_new | tr '\n' ' ')"

for program in panelplot panelplot30 pictureplot picturetool; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
done
# A container may keep dpkg from installing manual pages at all.
man_excluded=
if grep -Eqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
  man_excluded=1
  say "manual pages not checked: this machine's dpkg is told not to install them (path-exclude)"
fi
# panelplot30's page is a link to panelplot's, which man -w may name instead.
for page in panelplot panelplot30 pictureplot picturetool; do
  [ -z "$man_excluded" ] || break
  case $(man -w "$page" 2>&1) in
  "/usr/share/man/man1/$page.1.gz" | /usr/share/man/man1/panelplot.1.gz) ;;
  *) fail "man -w $page: $(man -w "$page" 2>&1)" ;;
  esac
done
if [ -z "$man_excluded" ]; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man panelplot 2>/dev/null | grep -q '^EXIT STATUS' || fail "man panelplot shows no page"
  LC_ALL=C.UTF-8 MANWIDTH=80 man panelplot30 2>/dev/null | grep -q 'panelplot30' || fail "man panelplot30 shows no page"
fi
[ "$(LC_ALL=C.UTF-8 /usr/bin/panelplot x | wc -l)" = 3 ] || fail "panelplot x prints no banner"
LC_ALL=C.UTF-8 /usr/bin/panelplot --help | grep -q 'man panelplot' || fail "panelplot --help names no manual"
[ "$(/usr/bin/pictureplot --version)" = "pictureplot (funcplot) $(dpkg-deb -f "$deb" Version)" ] ||
  fail "pictureplot --version is not the package's version"

# A window's screen, sampled back to the program's pixels (640 wide; the
# height as given, 480 or 350 stretched to 4:3).
capture() {  # WINDOW HEIGHT OUT.png
  import -window "$1" -depth 8 "$work/window.png"
  local window=$1 X Y WIDTH HEIGHT scale left top
  place_picture
  convert "$work/window.png" -crop "$((640 * scale))x$((480 * scale))+$left+$top" \
    +repage -filter point -resize "640x$2!" "$3"
}
differing() {  # A.png B.png: the number of pixels that differ
  printf '%.0f' "$(compare -metric AE "$1" "$2" null: 2>&1 || true)"
}
# Starts a program in folder DIR, waits for its window, checks its screen
# against REFERENCE.png (up to TOLERANCE pixels differ), types a formula and
# leaves with Esc; the program must end with status 0.
run_window() {  # DIR PROGRAM HEIGHT REFERENCE.png TOLERANCE
  local dir=$1 program=$2 height=$3 reference=$4 tolerance=$5 window status count
  (cd "$dir" && exec "$program") </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  find_window "$(basename "$program")"
  count=
  local kept
  kept=/tmp/deb_install-$(basename "$program").png
  shows_screen() {
    capture "$window" "$height" "$work/screen.png"
    count=$(differing "$work/screen.png" "$reference")
    [ "$count" -le "$tolerance" ] && return 0
    cp "$work/screen.png" "$kept"
    return 1
  }
  wait_for "$program's screen, up to $tolerance pixels differing (the last shot: $kept)" shows_screen
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
  wait_for "the input focus" focused
  # Esc after the formula in the same queue: it is read once the plot is drawn.
  xdotool type --delay 30 'sin(x)/x*5'
  xdotool key Return
  xdotool key Escape
  ends_with_status_zero "Esc in $program"
  say "$program: its screen from $dir (${count} pixels differ), status 0 after Esc"
}

empty=$work/empty
mkdir "$empty"
# The panel editions' first screen is the start-up screen with the prompt
# "y=" (two cells, well under 300 pixels); panelplot's line box is the
# wider, for its 60 characters.
run_window "$empty" /usr/bin/panelplot 480 "$here/../panel/startup.png" 300
run_window "$empty" /usr/bin/panelplot30 480 "$here/../panel/startup30.png" 300

# pictureplot from folders without a picture: its first screen is the
# installed picture exactly as picturetool decodes it (a few rows may fall
# on the edge of the 4:3 stretch when sampled back), and it says nothing.
/usr/bin/picturetool decode /usr/share/funcplot/function.dat "$work/picture.png" || fail "picturetool decode failed"
convert -size 640x350 xc:black "$work/black.png"
[ "$(differing "$work/picture.png" "$work/black.png")" -gt 30000 ] ||
  fail "the installed picture is blank"
grep -qx 'Exec=pictureplot' /usr/share/applications/pictureplot.desktop || fail "pictureplot's entry does not start it"
for folder in "$empty" /; do
  run_window "$folder" /usr/bin/pictureplot 350 "$work/picture.png" 2240
  [ ! -s "$work/err" ] || fail "pictureplot in $folder says: $(cat "$work/err")"
done

# Removal leaves none of the package's paths but those that were there
# before, and no package that the install brought in.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q funcplot >"$work/apt.log" 2>&1 ||
  fail "apt-get remove failed: $(tail -n 5 "$work/apt.log")"
new=$(installed_new)
if [ -n "$new" ]; then
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -q $new >"$work/apt.log" 2>&1 ||
    fail "apt-get remove of $new failed"
fi
dpkg -L funcplot >/dev/null 2>&1 && fail "dpkg -L still lists funcplot after apt-get remove"
while read -r path; do [ -e "$path" ] || [ -L "$path" ] && echo "$path"; done <"$work/paths" >"$work/present-after" || true
left=$(comm -13 "$work/present-before" "$work/present-after")
[ -z "$left" ] || fail "left behind after removal: $left"
[ "$(dpkg-query -W -f='${Package}\n' | sort)" = "$packages_before" ] || fail "the installed packages differ from before"
say "removed; nothing of it is left ($(wc -l <"$work/listed") paths checked)"
