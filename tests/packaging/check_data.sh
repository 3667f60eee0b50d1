#!/usr/bin/env bash
# Checks what an install puts in place for the desktop, as the desktop's own
# tools see it, in a tree installed with cmake --install --prefix TREE.
# One check per call:
#   check_data.sh desktop TREE    the menu entries (desktop-file-validate)
#   check_data.sh metainfo TREE   the AppStream metainfo (appstreamcli)
#   check_data.sh man TREE        the manual pages render without warnings
#                                 and tell what a user needs
#   check_data.sh icons TREE      the hicolor PNGs have their sizes, the SVG is one
set -euo pipefail
what=$1
tree=$(realpath "$2")
share=$tree/share
fail() { echo "check_data $what: $*" >&2; exit 1; }

case $what in
desktop)
  for program in panelplot panelplot30 pictureplot; do
    entry=$share/applications/$program.desktop
    # Hints are advice (Education and Science are both main categories, as
    # asked for); errors and warnings fail.
    out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $out"
    if grep -v ': hint: ' <<<"$out" | grep -q .; then fail "$entry: $out"; fi
    grep -qx "Exec=$program" "$entry" || fail "$entry does not start $program"
    [ -x "$tree/bin/$program" ] || fail "$program is not installed"
    grep -qx 'Terminal=false' "$entry" || fail "$entry: not Terminal=false"
    grep -qx 'Categories=Education;Math;Science;' "$entry" || fail "$entry: categories"
    grep -qx 'Icon=funcplot' "$entry" || fail "$entry: icon"
  done
  [ -s "$share/funcplot/function.dat" ] || fail "no picture in $share/funcplot"
  ;;
metainfo)
  metainfo=$share/metainfo/org.example.funcplot.metainfo.xml
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "$metainfo does not validate"
  ;;
man)
  export LC_ALL=C.UTF-8   # the banner is Cyrillic: widths in characters
  [ "$(readlink "$share/man/man1/panelplot30.1.gz")" = panelplot.1.gz ] ||
    fail "panelplot30.1.gz is not a link to panelplot's page"
  for page in "$share"/man/man1/{panelplot,pictureplot,picturetool}.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' BANNER; do
      grep -q "^$section" <<<"$text" || fail "$page has no $section section"
    done
    grep -Eq '^(KEYS|KEYS, MOUSE AND FORMULAS)$' <<<"$text" || fail "$page says nothing of keys"
    grep -Eq '^(MOUSE|KEYS, MOUSE AND FORMULAS)$' <<<"$text" || fail "$page says nothing of the mouse"
    grep -Eq '^(FORMULAS|KEYS, MOUSE AND FORMULAS)$' <<<"$text" || fail "$page says nothing of formulas"
    width=$(wc -L <<<"$text")
    [ "$width" -le 80 ] || fail "$page has lines $width columns wide"
  done
  ;;
icons)
  for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/funcplot.png
    [ "$(identify -format '%m %w %h' "$png")" = "PNG $size $size" ] || fail "$png is not a ${size}x$size PNG"
    # panelplot's: the panel's grey round the plot's cyan frame, the plot
    # inside it black.
    edge=$(( size < 32 ? 1 : size / 32 )) frame=$(( size < 20 ? 1 : size / 20 ))
    [ "$(convert "$png" -format '%[hex:p{0,0}]' info:)" = AAAAAA ] || fail "$png: panel colour"
    [ "$(convert "$png" -format "%[hex:p{$edge,$edge}]" info:)" = 00AAAA ] || fail "$png: frame colour"
    [ "$(convert "$png" -format "%[hex:p{$((edge + frame)),$((edge + frame))}]" info:)" = 000000 ] ||
      fail "$png: plot colour"
  done
  svg=$share/icons/hicolor/scalable/apps/funcplot.svg
  head -c 200 "$svg" | grep -q '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"' ||
    fail "$svg is not a 256x256 SVG"
  [ "$(convert "$svg" -format '%w %h' info:)" = "256 256" ] || fail "$svg does not render at 256x256"
  ;;
*)
  fail "unknown check"
  ;;
esac
