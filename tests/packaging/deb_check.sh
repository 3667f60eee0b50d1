#!/usr/bin/env bash
# Checks the Debian package as a file, before anything installs it: lintian
# (pedantic and informational tags too) finds nothing; every program is
# built with Debian's hardening (full RELRO with immediate binding,
# fortified functions, the stack protector, PIE) and carries no .comment;
# the section, priority and changelog are right; the package's own files
# pass check_data.sh's checks; and, when the package lies in its build
# folder (scripts/package's build-package/), that folder holds no tests or
# benchmarks and cmake --install from it installs exactly the files the
# package holds.
#
#   deb_check.sh FUNCPLOT.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "deb_check: $*"; }
fail() { say "$*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# As root lintian adds that it would rather not be, and it names its own
# newer spelling of --no-tag-display-limit: neither is about the package.
out=$(lintian --pedantic -I --no-tag-display-limit "$deb" 2>&1 || echo "(lintian's status: $?)")
out=$(grep -vxF -e 'running with root privileges is not recommended!' \
  -e "A future release will drop --no-tag-display-limit; please use '--tag-display-limit 0' instead." <<<"$out" || true)
[ -z "$out" ] || fail "lintian says: $out"
say "lintian finds nothing"

[ "$(dpkg-deb -f "$deb" Section)" = math ] || fail "section $(dpkg-deb -f "$deb" Section), not math"
[ "$(dpkg-deb -f "$deb" Priority)" = optional ] || fail "priority $(dpkg-deb -f "$deb" Priority), not optional"
root=$work/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/funcplot
[ -f "$doc/changelog.gz" ] || fail "no changelog.gz in /usr/share/doc/funcplot"
gzip -dc "$doc/changelog.gz" >"$work/changelog"
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is not version $version"

for program in panelplot panelplot30 pictureplot picturetool; do
  binary=$root/usr/bin/$program
  readelf -h "$binary" | grep -Eq '^ +Type: +DYN ' || fail "$program is not position-independent"
  readelf -l -W "$binary" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
  readelf -d -W "$binary" | grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' ||
    fail "$program is not linked with -z now"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -Eq ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || fail "$program calls no fortified function (__*_chk)"
  grep -Eq ' __stack_chk_fail(@|$)' <<<"$symbols" || fail "$program is not built with the stack protector"
  ! readelf -S -W "$binary" | grep -q ' \.comment ' || fail "$program keeps its .comment section"
done
say "the programs are hardened and stripped of .comment"

for what in desktop metainfo man icons copyright; do
  "$here/check_data.sh" "$what" "$root/usr" >/dev/null || fail "the package's files fail check_data.sh $what"
done
say "menu entries, metainfo, manual pages, icons and copyright pass"

# The package is made by cpack in its build folder, from cmake --install;
# scripts/package builds nothing there but what the package holds.
build=$(dirname "$deb")
if [ -f "$build/CMakeCache.txt" ]; then
  for extra in tests bench tools/devicedemo; do
    [ ! -e "$build/$extra" ] || fail "the package's build folder $build has $extra built too"
  done
  cmake --install "$build" --prefix "$work/tree" >/dev/null
  (cd "$root/usr" && find . ! -type d | sort) >"$work/packaged"
  (cd "$work/tree" && find . ! -type d | sort) >"$work/installed"
  missing=$(comm -23 "$work/packaged" "$work/installed")
  [ -z "$missing" ] || fail "cmake --install leaves out: $missing"
  extra=$(comm -13 "$work/packaged" "$work/installed")
  [ -z "$extra" ] || fail "cmake --install puts what the package lacks: $extra"
  say "cmake --install from $build installs the package's $(wc -l <"$work/packaged") files"
fi
