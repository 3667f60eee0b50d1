#!/usr/bin/env bash
# The web pages' section of docs/performance.md, on standard output
# (scripts/perf appends it): navigation to the first frame, each page's
# .js and .wasm, the redraw benchmark in its page against the native build
# in the same run, and an idle page's CPU, all in headless Chromium.
#
#   bench/web/figures.sh      (after scripts/build; builds the pages)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web --no-serve >/dev/null
scripts/setup web-test >/dev/null
cmake --build build --target redrawtime >/dev/null
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
# Native and page runs share two CPUs: on a shared virtual machine a process
# the scheduler moves between CPUs runs up to 1.7 times slower for seconds,
# which decided the redraw ratio more than either build did.
pin=()
if command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ]; then
  last=$(($(nproc) - 1))
  taskset -c "$((last - 1)),$last" true 2>/dev/null && pin=(taskset -c "$((last - 1)),$last")
fi
"${pin[@]}" node bench/web/pages.mjs build-web build/bench/plotview/redrawtime >"$tmp"

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

echo
echo "## The programs as web pages (headless Chromium)"
echo
echo "$(chromium --version 2>/dev/null | head -n 1), emscripten $(NODE_PATH=/usr/share/nodejs emcc -dumpversion 2>/dev/null),"
echo "pages served from 127.0.0.1, one Chromium for all figures."
echo
echo "| page | navigation to the first frame (median of 5) | .js | .wasm | together | idle CPU, one core, 10 s |"
echo "|---|---|---|---|---|---|"
for p in panelplot panelplot30 pictureplot; do
  awk -v p="$p" '$1 == "first" && $2 == p {f = $3} $1 == "size" && $2 == p {j = $3; w = $4}
                 $1 == "idle" && $2 == p {i = $3}
                 END {printf "| %s | %d ms | %.1f KB | %.1f KB | %.1f KB | %s %% |\n", p, f, j / 1000, w / 1000, (j + w) / 1000, i}' "$tmp"
done
echo
echo "On an emulated phone (Chromium's Pixel 5: 393 x 851 CSS pixels at 3 device pixels"
echo "each, touch), navigation to the first frame (median of 5, cache off):"
echo "$(awk '$1 == "phone" {printf "%s%s %d ms", sep, $2, $3; sep = ", "}' "$tmp")."
echo
echo "A key's press to the frame that shows its change, in panelplot's page (from the key"
echo "event's timestamp to the end of the animation frame callback that put the canvas;"
echo "median of 20 presses 250 ms apart): + and - $(awk '$1 == "key" && $2 == "plus" {print $3}' "$tmp") ms, the arrows"
echo "$(awk '$1 == "key" && $2 == "arrows" {print $3}' "$tmp") ms."
echo
echo "The redraw benchmark's formulas (bench/plotview/redrawtime.cpp: one redrawPlot in"
echo "panelplot's first view, median of 15 rounds of 20 after 100 to warm up), native and"
echo "in its page built as the programs are; three runs of each taken in turn, medians;"
echo "${pin[*]:-all CPUs} for all the figures of this section."
echo
echo "| formula | native (µs) | page (µs) | page / native |"
echo "|---|---|---|---|"
for f in $(awk '$1 == "native" && !seen[$2]++ {print $2}' "$tmp"); do
  n=$(awk -v f="$f" '$1 == "native" && $2 == f {print $3}' "$tmp" | median)
  w=$(awk -v f="$f" '$1 == "page" && $2 == f {print $3}' "$tmp" | median)
  echo "$f $n $w"
done | awk '{ r = $3 / $2; g += log(r); k++; printf "| `%s` | %.1f | %.1f | %.2f |\n", $1, $2, $3, r }
            END { if (k) printf "\nGeometric mean of the ratios: %.2f.\n", exp(g / k) }'
