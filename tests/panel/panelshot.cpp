// panelshot - panelplot's screen after a typed formula, a mouse move and
// some keys, rendered headless and written as a PNG.
//
//   panelshot OUT.png [FORMULA [MOUSEX MOUSEY [KEYS]]]
//
// Defaults: sin(x)/x*5, the mouse at (300, 150), no keys.  In KEYS,
// {bs}, {enter}, {up}, {down}, {left}, {right}, {home}, {end} and {del}
// are those keys.  docs/panelplot.png is made with `panelshot
// docs/panelplot.png`; the window tests render their input the same way to
// compare.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "headless.h"
#include "panel.h"
#include "pngpaths.h"

namespace {

// KEYS into the script's steps: characters, and the named keys in braces.
bool addKeys(Script& script, const char* keys)
{
    struct Named {
        const char* name;
        int code, scanCode;   // scanCode 0: one code
    };
    constexpr Named named[] = {{"{bs}", keyBackspace, 0}, {"{enter}", keyEnter, 0}, {"{up}", 0, scanUp},
                               {"{down}", 0, scanDown},   {"{left}", 0, scanLeft},  {"{right}", 0, scanRight},
                               {"{home}", 0, scanHome},   {"{end}", 0, scanEnd},    {"{del}", 0, scanDelete}};
    while (*keys) {
        if (*keys != '{') {
            script.key(static_cast<unsigned char>(*keys++));
            continue;
        }
        const Named* found = nullptr;
        for (const Named& n : named)
            if (std::strncmp(keys, n.name, std::strlen(n.name)) == 0) found = &n;
        if (!found) return false;
        if (found->scanCode) script.extended(found->scanCode);
        else script.key(found->code);
        keys += std::strlen(found->name);
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    // An option is never a file name: "--help" once became a picture.
    if (argc < 2 || argv[1][0] == '-') {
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
    script.type(formula).key(keyEnter).mouse(x, y).mouse(x, y);
    if (!addKeys(script, keys)) {
        std::fprintf(stderr, "%s: an unknown key in %s\n", argv[0], keys);
        return 2;
    }
    runHeadless(panelMain, script);
    if (!writeScreenPng(argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
