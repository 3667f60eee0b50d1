// An input script of keys, mouse moves and buttons driving a whole program
// (panelplot30 or pictureplot) in the headless backend for a bounded
// number of steps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "headless.h"
#include "panel.h"
#include "picture.h"

namespace {

constexpr size_t maxSteps = 400;
constexpr int scanCodes[] = {scanUp, scanLeft, scanRight, scanDown, scanF1, scanHome,
                             scanEnd, scanPageUp, scanPageDown, scanInsert, scanDelete};

// A step from three bytes: a key, an extended key, a mouse move or a pause.
void addStep(Script& script, uint8_t kind, uint8_t a, uint8_t b) {
    switch (kind % 5) {
    case 0: script.key(a); break;
    case 1: script.extended(scanCodes[a % (sizeof scanCodes / sizeof *scanCodes)]); break;
    case 2:
    case 3: script.mouse(a * 641 / 255, b * 481 / 255, (kind >> 3) & 7); break;
    default: script.idle(a % 8); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // pictureplot reads function.dat from the current folder: give it a
    // small one in a folder of its own.
    char folder[] = "/tmp/session_fuzz.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) abort();
    FILE* f = fopen("function.dat", "wb");
    if (!f) abort();
    for (int i = 0; i < 600; i++) fputc(i % 2 ? 0x80 + (i % 100) : (i / 2) % 16, f);
    fclose(f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    bool picture = data[0] & 1;
    // The first bytes up to an Enter are the first formula; the rest are steps.
    Script script;
    size_t i = 1;
    for (; i < size && data[i] != keyEnter && i < 40; i++) script.key(data[i]);
    script.key(keyEnter);
    for (i++; i + 2 < size && script.steps.size() < maxSteps; i += 3)
        addStep(script, data[i], data[i + 1], data[i + 2]);
    script.key(keyEscape);
    runHeadless(picture ? pictureMain : panelMain, script);
    return 0;
}
