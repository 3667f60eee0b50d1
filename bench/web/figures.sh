#!/usr/bin/env bash
# The web pages' section of docs/performance.md, on standard output
# (scripts/perf appends it): a first visit's transfer beside
# function-plot's, the first frame on a slowed phone beside function-plot's,
# navigation to the first frame, each page's .js and .wasm, the redraw
# benchmark in its page against the native build in the same run, and an
# idle page's wake-ups and CPU, all in headless Chromium.  function-plot
# comes from npm (package.json here).
#
#   bench/web/figures.sh      (after scripts/build; builds the pages)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/web --no-serve >/dev/null
scripts/setup web-test >/dev/null
cmake --build build --target redrawtime >/dev/null
[ -f bench/web/node_modules/function-plot/dist/function-plot.js ] ||
  npm ci --prefix bench/web --no-audit --no-fund >/dev/null
tmp=$(mktemp)
peer=$(mktemp -d)
trap 'rm -rf "$tmp" "$peer"' EXIT
cp bench/web/function-plot.html bench/web/node_modules/function-plot/dist/function-plot.js "$peer"
peerVersion=$(node -p "require('./bench/web/node_modules/function-plot/package.json').version")
# Native and page runs share two CPUs: on a shared virtual machine a process
# the scheduler moves between CPUs runs up to 1.7 times slower for seconds,
# which decided the redraw ratio more than either build did.
pin=()
if command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ]; then
  last=$(($(nproc) - 1))
  taskset -c "$((last - 1)),$last" true 2>/dev/null && pin=(taskset -c "$((last - 1)),$last")
fi
"${pin[@]}" node bench/web/pages.mjs build-web build/bench/plotview/redrawtime "$peer" >"$tmp"

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

echo
echo "## The programs as web pages (headless Chromium)"
echo
echo "$(chromium --version 2>/dev/null | head -n 1), emscripten $(NODE_PATH=/usr/share/nodejs emcc -dumpversion 2>/dev/null),"
echo "pages served from 127.0.0.1; each first visit in a Chromium of its own, one Chromium for the other figures."
echo
echo "### A first visit"
echo
echo "Each page opened once in a Chromium of its own with a fresh profile (no cache, no service"
echo "worker), from a server that sends the files as they are (raw) and from one that gzips them"
echo "(level 9), three rounds each; function-plot $peerVersion's bundle (its dist/function-plot.js,"
echo "the whole library) on a page of its own drawing y = x^2 at 640 x 480, in the same run."
echo "Bytes as the browser counts them: every response the page received (Chromium's network"
echo "events, headers included) and every fetch of its service worker (its resource timing);"
echo "until the page has drawn and 3 s after, so the service worker has kept what it keeps."
echo "The ratio is the median of the per-round ratios to function-plot's figure."
echo
echo "| page | requests | raw | raw / function-plot | gzipped | gzipped / function-plot | the server's count, raw / gzipped |"
echo "|---|---|---|---|---|---|---|"
for p in panelplot panelplot30 pictureplot function-plot; do
  awk -v p="$p" '
    function median(a, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                       return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    $1 == "visit" && $2 == "function-plot" { peer[$3, $4] = $5 }
    $1 == "visit" && $2 == p { mine[$3, $4] = $5; req = $6; server[$4] = $7; rounds[$3] = 1 }
    END {
      n = 0; for (r in rounds) { n++; raw[n] = mine[r, "plain"]; gz[n] = mine[r, "gzip"]
                                 rr[n] = mine[r, "plain"] / peer[r, "plain"]; rg[n] = mine[r, "gzip"] / peer[r, "gzip"] }
      printf "| %s | %d | %.1f KB | %.2f | %.1f KB | %.2f | %.1f / %.1f KB |\n", p, req, median(raw, n) / 1000, median(rr, n),
             median(gz, n) / 1000, median(rg, n), server["plain"] / 1000, server["gzip"] / 1000 }' "$tmp"
done
echo
echo "What these leave out: the service worker's own script (sw.js, $(stat -c %s build-web/site/sw.js) bytes), which Chromium"
echo "fetches for the worker outside both counts (the server's count, bodies only, has it); a"
echo "browser's second request for the icon, which some make; compression other than gzip."
echo
echo "### The first frame on a slowed phone"
echo
echo "A first visit's first frame on Chromium's emulated Pixel 5 (393 x 851 CSS pixels at 3"
echo "device pixels each, touch) with the CPU slowed 4x, each round in a fresh profile,"
echo "panelplot and function-plot by turns: panelplot's first frame put on the canvas, the"
echo "peer's y = x^2 drawn into the page (performance.now() from the navigation)."
echo
awk '
  function median(a, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
                                     return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  $1 == "start" { t[$2, $3] = $4; rounds[$3] = 1 }
  END { n = 0; for (r in rounds) { n++; a[n] = t["panelplot", r]; b[n] = t["function-plot", r]; q[n] = t["panelplot", r] / t["function-plot", r] }
        printf "panelplot %d ms, function-plot %d ms (medians of %d rounds); panelplot / function-plot %.2f (median of the per-round ratios).\n",
               median(a, n), median(b, n), n, median(q, n) }' "$tmp"
echo
echo "It leaves out what comes after the first frame: panelplot's first frame is its prompt, the"
echo "peer's a plotted curve."
echo
echo "### Each page"
echo
echo "| page | navigation to the first frame (median of 5) | .js | .wasm | together | idle: timer and frame callbacks in 10 s | idle CPU, one core, 10 s |"
echo "|---|---|---|---|---|---|---|"
for p in panelplot panelplot30 pictureplot; do
  awk -v p="$p" '$1 == "first" && $2 == p {f = $3} $1 == "size" && $2 == p {j = $3; w = $4}
                 $1 == "idle" && $2 == p {i = $3} $1 == "wakes" && $2 == p {k = $3}
                 END {printf "| %s | %d ms | %.1f KB | %.1f KB | %.1f KB | %d | %s %% |\n", p, f, j / 1000, w / 1000, (j + w) / 1000, k, i}' "$tmp"
done
echo
echo "The idle figures with sin(x)/x shown and the pointer still: the callbacks are every timer"
echo "and animation frame callback of the page; the CPU is all of Chromium's processes, which"
echo "draw nothing for an idle page."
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
echo "### The redraw, native and in the page"
echo
echo "The one redraw table of this report: bench/plotview/redrawtime.cpp, one redrawPlot in"
echo "panelplot's first view per formula (median of 15 rounds of 20 after 100 to warm up),"
echo "native and in its page built as the programs are, three runs of each taken in turn,"
echo "medians; ${pin[*]:-all CPUs} for all the figures of this section.  The share is the"
echo "native redraw's of a 60 Hz display frame (16.7 ms)."
echo
echo "| formula | native (µs) | share of a frame | page (µs) | page / native |"
echo "|---|---|---|---|---|"
for f in $(awk '$1 == "native" && !seen[$2]++ {print $2}' "$tmp"); do
  n=$(awk -v f="$f" '$1 == "native" && $2 == f {print $3}' "$tmp" | median)
  w=$(awk -v f="$f" '$1 == "page" && $2 == f {print $3}' "$tmp" | median)
  echo "$f $n $w"
done | awk '{ r = $3 / $2; g += log(r); k++
              printf "| `%s` | %.1f | %.1f %% | %.1f | %.2f |\n", $1, $2, 100 * $2 / 16667, $3, r }
            END { if (k) printf "\nGeometric mean of the ratios: %.2f.\n", exp(g / k) }'
