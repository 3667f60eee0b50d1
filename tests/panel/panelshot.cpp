// panelshot - panelplot's screen after a typed formula, a mouse move and
// some keys, rendered headless and written as a PNG.
//
//   panelshot OUT.png [FORMULA [MOUSEX MOUSEY [KEYS]]]
//
// Defaults: sin(x)/x*5, the mouse at (300, 150), no keys.  docs/panelplot.png
// is made with `panelshot docs/panelplot.png`; the window test renders its
// input the same way to compare.
#include <cstdio>
#include <cstdlib>

#include "headless.h"
#include "panel.h"
#include "pngpaths.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [FORMULA [MOUSEX MOUSEY [KEYS]]]\n", argv[0]);
        return 2;
    }
    const char* formula = argc > 2 ? argv[2] : "sin(x)/x*5";
    const int x = argc > 4 ? std::atoi(argv[3]) : 300;
    const int y = argc > 4 ? std::atoi(argv[4]) : 150;
    const char* keys = argc > 5 ? argv[5] : "";
    // The mouse step is given twice so that the poll pass that reads the
    // mouse sees it; each key then costs one pass and one redraw.
    Script script;
    script.type(formula).key(keyEnter).mouse(x, y).mouse(x, y).type(keys);
    runHeadless(panelMain, script);
    if (!writeScreenPng(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
