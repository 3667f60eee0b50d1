#!/usr/bin/env bash
# Checks what an install puts in place for the desktop, as the desktop's own
# tools see it, in a tree installed with cmake --install --prefix TREE (or a
# package's /usr). One check per call:
#   check_data.sh desktop TREE    the menu entries (desktop-file-validate,
#                                 hints included), their names and icons
#   check_data.sh metainfo TREE   the AppStream metainfo (appstreamcli)
#   check_data.sh man TREE        the manual pages render without warnings
#                                 and tell what a user needs
#   check_data.sh icons TREE      each program's hicolor PNGs have their
#                                 sizes, its SVG is one, and no two programs
#                                 share an icon
#   check_data.sh copyright TREE  the licence file parses as Debian's
#                                 machine-readable copyright and agrees with
#                                 the tree's LICENSE
set -euo pipefail
what=$1
tree=$(realpath "$2")
share=$tree/share
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check_data $what: $*" >&2; exit 1; }

case $what in
desktop)
  # A name and comment a person reads, one main category (so that a menu
  # lists the entry once) and an icon of its own.
  while IFS='|' read -r program name; do
    entry=$share/applications/$program.desktop
    out=$(desktop-file-validate "$entry" 2>&1) || fail "$entry: $out"
    [ -z "$out" ] || fail "$entry: desktop-file-validate says: $out"
    grep -qx "Exec=$program" "$entry" || fail "$entry does not start $program"
    [ -x "$tree/bin/$program" ] || fail "$program is not installed"
    grep -qx "Name=$name" "$entry" || fail "$entry: not named $name"
    grep -qx 'GenericName=Graph Plotter' "$entry" || fail "$entry: generic name"
    comment=$(sed -n 's/^Comment=//p' "$entry")
    [ "${#comment}" -ge 30 ] || fail "$entry: the comment '$comment' says too little"
    grep -qx 'Terminal=false' "$entry" || fail "$entry: not Terminal=false"
    grep -qx 'Categories=Education;Math;' "$entry" || fail "$entry: categories"
    grep -qx "Icon=$program" "$entry" || fail "$entry: icon"
    for word in plot graph function formula; do
      grep -Eq "^Keywords=(.*;)?$word;" "$entry" || fail "$entry: no keyword $word"
    done
  done <<<'panelplot|Function Plotter
panelplot30|Function Plotter (30 characters)
pictureplot|Picture Function Plotter'
  comments=$(sed -n 's/^Comment=//p' "$share"/applications/{panelplot,panelplot30,pictureplot}.desktop | sort -u)
  [ "$(wc -l <<<"$comments")" = 3 ] || fail "two menu entries share a comment"
  [ -s "$share/funcplot/function.dat" ] || fail "no picture in $share/funcplot"
  ;;
metainfo)
  metainfo=$share/metainfo/org.example.funcplot.metainfo.xml
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "$metainfo does not validate"
  grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "$metainfo: project licence"
  grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "$metainfo: metadata licence"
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
  for program in panelplot panelplot30 pictureplot; do
    for size in 16 32 48 64 128 256; do
      png=$share/icons/hicolor/${size}x$size/apps/$program.png
      [ "$(identify -format '%m %w %h' "$png")" = "PNG $size $size" ] || fail "$png is not a ${size}x$size PNG"
      if [ "$program" = pictureplot ]; then
        # The picture's blue round its plot.
        [ "$(convert "$png" -format '%[hex:p{0,0}]' info:)" = 0000AA ] || fail "$png: picture colour"
        continue
      fi
      # The panel editions': the panel's grey round the plot's cyan frame,
      # the plot inside it black.
      edge=$(( size < 32 ? 1 : size / 32 )) frame=$(( size < 20 ? 1 : size / 20 ))
      [ "$(convert "$png" -format '%[hex:p{0,0}]' info:)" = AAAAAA ] || fail "$png: panel colour"
      [ "$(convert "$png" -format "%[hex:p{$edge,$edge}]" info:)" = 00AAAA ] || fail "$png: frame colour"
      [ "$(convert "$png" -format "%[hex:p{$((edge + frame)),$((edge + frame))}]" info:)" = 000000 ] ||
        fail "$png: plot colour"
    done
    svg=$share/icons/hicolor/scalable/apps/$program.svg
    head -c 200 "$svg" | grep -q '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"' ||
      fail "$svg is not a 256x256 SVG"
    [ "$(convert "$svg" -format '%w %h' info:)" = "256 256" ] || fail "$svg does not render at 256x256"
  done
  # Three icons a person tells apart: at every size each pair differs in
  # its pixels, and the SVGs differ.
  for pair in "panelplot panelplot30" "panelplot pictureplot" "panelplot30 pictureplot"; do
    read -r one other <<<"$pair"
    for size in 16 32 48 64 128 256; do
      apps=$share/icons/hicolor/${size}x$size/apps
      differ=$(compare -metric AE "$apps/$one.png" "$apps/$other.png" null: 2>&1 || true)
      [ "$(printf '%.0f' "$differ")" -gt 0 ] || fail "$one and $other have the same ${size}x$size icon"
    done
    ! cmp -s "$share/icons/hicolor/scalable/apps/"{"$one","$other"}.svg || fail "$one and $other have the same SVG"
  done
  ;;
copyright)
  # Debian's own parser, strict; the glyphs' licences beside the project's,
  # and the licence texts word for word those of LICENSE.
  /usr/bin/python3 - "$share/doc/funcplot/copyright" "$here/../../LICENSE" <<'EOF' || fail "$share/doc/funcplot/copyright"
import re
import sys

from debian.copyright import Copyright

copyright_path, license_path = sys.argv[1:]


def fail(message):
    sys.exit(f"{copyright_path}: {message}")


def words(text):
    return " ".join(line for line in text.split() if line != ".")


with open(copyright_path, encoding="utf-8") as f:
    try:
        parsed = Copyright(f, strict=True)
    except Exception as e:
        fail(f"not machine-readable: {e}")
if parsed.header.format != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
    fail(f"the format {parsed.header.format}, not version 1.0 of Debian's")
texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
for paragraph in parsed.all_files_paragraphs():
    for name in re.split(r" (?:and|or) ", paragraph.license.synopsis):
        if not paragraph.license.text and not texts.get(name):
            fail(f"{' '.join(paragraph.files)}: no text for the licence {name}")
expected = [  # a file, its licence, a name in its copyright
    ("apps/panelplot.cpp", "Expat", "the funcplot authors"),
    ("device/glyphs8x16.cpp", "X11 and public-domain", "Dmitry Bolkhovityanov"),
    ("device/glyphs8x14.cpp", "public-domain", "none"),
]
for path, licence, holder in expected:
    paragraph = parsed.find_files_paragraph(path)
    if paragraph is None or paragraph.license.synopsis != licence or holder not in paragraph.copyright:
        fail(f"{path} is not under {licence} with {holder}")
with open(license_path, encoding="utf-8") as f:
    tree_licence = words(f.read())
if not tree_licence.startswith("MIT License"):
    fail(f"{license_path} is not the MIT licence")
for name in ("Expat", "X11"):
    if words(texts[name]) not in tree_licence:
        fail(f"the {name} text differs from {license_path}'s")
EOF
  ;;
*)
  fail "unknown check"
  ;;
esac
