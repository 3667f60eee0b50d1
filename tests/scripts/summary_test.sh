#!/usr/bin/env bash
# scripts/test's headings and its last line, on a copy of the scripts with
# cmake, emcmake, ctest, npm, git, clang-format-14 and dpkg-query replaced,
# id saying "not root" (so the package stage only says it is skipped), and
# fuzz targets that pass or fail: the style check failed, the release suite
# 3 passed and 1 failed, the web pages 3 passed, the sanitizer suite 5 and 2
# passed, one of the five fuzz targets failed: "17 passed, 3 failed",
# status 1.  Then with every stage passing, with a build that fails, and
# with the page tests skipped.
#
#   summary_test.sh SCRIPTS_FOLDER
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/scripts" "$work/bin" "$work/tree/build-fuzz/fuzz" "$work/tree/fuzz/corpus"
cp "$scripts"/{test,setup,build,sanitize,fuzz,web,format-check} "$work/tree/scripts/"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
printf 'install ok installed'
FAKE
cat >"$work/bin/id" <<'FAKE'
#!/bin/sh
echo 1000
FAKE
# The style check: one file, in the style unless FORMAT_BAD is set.
printf '#!/bin/sh\necho a.cpp\n' >"$work/bin/git"
printf '#!/bin/sh\nexit ${FORMAT_BAD:-0}\n' >"$work/bin/clang-format-14"
cat >"$work/bin/cmake" <<'FAKE'
#!/bin/sh
[ -n "${FAIL_BUILD:-}" ] && case "$*" in *--build*build-asan*) exit 2 ;; esac
exit 0
FAKE
printf '#!/bin/sh
exit 0
' >"$work/bin/emcmake"
printf '#!/bin/sh
exit 0
' >"$work/bin/emcc"
printf '#!/bin/sh
exit 0
' >"$work/bin/npm"
# ctest: the summary its real namesake prints, from the counts in RESULTS
# for the folder and the selection asked for.
cat >"$work/bin/ctest" <<'FAKE'
#!/usr/bin/env bash
key=$(printf '%s' "$*" | sed -E 's/.*--test-dir ([^ ]+).*/\1/')
case "$*" in *"-E _window"*) key=$key-E ;; *"-R _window"*) key=$key-R ;; esac
read -r f total skipped < <(sed -n "s/^$key //p" "$RESULTS")
echo "$(( (total - f) * 100 / total ))% tests passed, $f tests failed out of $total"
if [ "${skipped:-0}" != 0 ]; then
  echo "The following tests did not run:"
  for i in $(seq "$skipped"); do printf '\t%3d - skipped_%d (Skipped)\n' "$i" "$i"; done
fi
[ "$f" = 0 ]
FAKE
for t in formula plot picture session png; do
  printf '#!/bin/sh\nexit ${FUZZ_%s:-0}\n' "$t" >"$work/tree/build-fuzz/fuzz/${t}_fuzz"
done
chmod +x "$work/bin"/* "$work/tree/build-fuzz/fuzz"/*

run() {   # expected last line, expected status, then the environment
  local want=$1 want_status=$2 status=0
  shift 2
  env PATH="$work/bin:$PATH" "$@" "$work/tree/scripts/test" >"$work/out" 2>&1 || status=$?
  local last
  last=$(tail -n 1 "$work/out")
  if [ "$last" != "$want" ] || [ "$status" != "$want_status" ]; then
    echo "summary_test: wanted \"$want\" and status $want_status, got \"$last\" and $status:" >&2
    cat "$work/out" >&2
    exit 1
  fi
  for h in "==== house style" "==== release test suite" "==== web pages" "==== Debian package" "==== sanitizer suite" "==== fuzzing"; do
    grep -q "^$h" "$work/out" || { echo "summary_test: no heading \"$h\"" >&2; cat "$work/out" >&2; exit 1; }
  done
}

printf 'build 1 4\nbuild-web 0 3\nbuild-asan-E 0 5\nbuild-asan-R 0 2\n' >"$work/results"
run "17 passed, 3 failed" 1 RESULTS="$work/results" FUZZ_SECONDS=1 FUZZ_picture=1 FORMAT_BAD=1
printf 'build 0 4\nbuild-web 0 3\nbuild-asan-E 0 5\nbuild-asan-R 0 2\n' >"$work/results"
run "20 passed, 0 failed" 0 RESULTS="$work/results" FUZZ_SECONDS=1
# The sanitizer build fails: that stage is one failed test.
run "13 passed, 1 failed" 1 RESULTS="$work/results" FUZZ_SECONDS=1 FAIL_BUILD=1
# The three page tests skipped (ctest counts them as passed): said apart.
printf 'build 0 4\nbuild-web 0 3 3\nbuild-asan-E 0 5\nbuild-asan-R 0 2\n' >"$work/results"
run "17 passed, 0 failed, 3 skipped" 0 RESULTS="$work/results" FUZZ_SECONDS=1
echo "summary_test: ok"
