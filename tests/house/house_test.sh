#!/usr/bin/env bash
# The rooms of the tree and what the programs link.
#   house_test.sh SOURCE_DIR BUILD_DIR PROGRAM...
# Every #include "..." of a room names a header of a room it may use
# (device/ and files/ nothing but their own; hosts/ those two; the formula
# engine device/; each room above the ones below it); no files of the
# libraries call each other in a circle (their objects' symbols, nm); and
# the programs hold nothing of the test backend or the tests' helpers.
set -euo pipefail
src=$1
build=$2
shift 2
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

# Calls between the libraries' files, one limit's build of each: an edge
# from a file to each file that defines a symbol it needs.
declare -A definer=()
objects=()
while IFS= read -r object; do
  objects+=("$object")
  while read -r symbol; do
    definer[$symbol]=$object
  done < <(nm --defined-only "$object" | awk '$2 ~ /^[TDBRV]$/ {print $3}')
done < <(find "$build"/device "$build"/hosts "$build"/files "$build"/formula/CMakeFiles/formula60.dir \
  "$build"/plotview/CMakeFiles/plotview60.dir "$build"/panel/CMakeFiles/panel60.dir "$build"/picture \
  -name '*.cpp.o' | sort)
[ ${#objects[@]} -gt 10 ] || fail "no objects of the libraries in $build"
edges=$(
  for object in "${objects[@]}"; do
    nm --undefined-only "$object" | awk '{print $2}' | while read -r symbol; do
      target=${definer[$symbol]:-}
      if [ -n "$target" ] && [ "$target" != "$object" ]; then
        echo "${object#"$build"/} ${target#"$build"/}"
      fi
    done
  done | sort -u
)
if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loop" ]; then
  fail "files call each other in a circle:
$loop"
fi

# What only the tests and the tools use never reaches a program.
for program in "$@"; do
  found=$(nm -C "$program" | grep -E 'headless|Headless|ScriptStep|runHeadless|useHeadless|resetDeviceState|writePng|readPng\(|writeScreenPng|consolePrintf|resetPanelState' || true)
  [ -z "$found" ] || fail "${program##*/} holds what only the tests use:
$found"
done
echo "house: the rooms include only what they may use, no files call each other in a circle, the programs hold nothing of the tests"
