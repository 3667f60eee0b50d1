#!/usr/bin/env bash
# The rooms of the tree and what the programs link.
#   house_test.sh SOURCE_DIR PROGRAM...
# Every #include "..." of a room names a header of a room it may use
# (device/ and files/ nothing but their own; hosts/ those two; the formula
# engine device/; each room above the ones below it), and the programs
# hold nothing of the test backend or the tests' helpers.
set -euo pipefail
src=$1
shift
fail() {
  echo "house: $*" >&2
  exit 1
}

declare -A allowed=(
  [device]="device"
  [files]="files"
  [hosts]="hosts device files"
  [formula]="formula device"
  [plotview]="plotview formula device"
  [panel]="panel plotview formula device"
  [picture]="picture plotview formula device files"
)
# Where each of our headers lives.
declare -A home=()
for room in device files hosts formula plotview panel picture; do
  for header in "$src/$room"/*.h; do
    name=${header##*/}
    [ -z "${home[$name]:-}" ] || fail "$name is in both ${home[$name]}/ and $room/"
    home[$name]=$room
  done
done

bad=0
for room in "${!allowed[@]}"; do
  for file in "$src/$room"/*.h "$src/$room"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r name; do
      there=${home[$name]:-}
      if [ -z "$there" ]; then
        echo "house: ${file#"$src"/} includes \"$name\", which is no header of a room" >&2
        bad=1
      elif [[ " ${allowed[$room]} " != *" $there "* ]]; then
        echo "house: ${file#"$src"/} includes \"$name\" of $there/, which $room/ may not use" >&2
        bad=1
      fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
  done
done
[ "$bad" -eq 0 ] || exit 1

# What only the tests and the tools use never reaches a program.
for program in "$@"; do
  found=$(nm -C "$program" | grep -E 'headless|Headless|ScriptStep|runHeadless|useHeadless|resetDeviceState|writePng|readPng\(|writeScreenPng|consolePrintf|resetPanelState' || true)
  [ -z "$found" ] || fail "${program##*/} holds what only the tests use:
$found"
done
echo "house: the rooms include only what they may use; the programs hold nothing of the tests"
