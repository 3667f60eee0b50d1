// An input script of keys, mouse moves and buttons driving a whole program
// (panelplot30 or pictureplot) in the headless backend from the state right
// after its start-up, which is made once per edition and put back before
// each run.  Nothing is written; the picture is one of the target's own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device.h"
#include "formula.h"
#define FRESHRUN_PANEL
#include "freshrun.h"
#include "headless.h"
#include "panel.h"
#include "picture.h"
#include "plotview.h"
#include "screen.h"

namespace {

constexpr size_t maxSteps = 400;
constexpr int scanCodes[] = {scanUp,  scanLeft,   scanRight,    scanDown,   scanF1,    scanHome,
                             scanEnd, scanPageUp, scanPageDown, scanInsert, scanDelete};

// Everything a run can change that the start-up had set, and copies of
// the prepared plot images: the two editions share their handles, so each
// start-up's own are freed once copied.
struct StartState {
    Screen screen;
    PointerState pointer;
    int16_t mouseX, mouseY, mouseButtons;
    std::vector<unsigned char> clearBlock, hairlineH, hairlineV;
    int16_t knobY;
};
StartState panelStart, pictureStart;

// A copy of a prepared image, as long as its own header says.
std::vector<unsigned char> copyOf(const unsigned char* image)
{
    const int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
    return {image, image + imageSize(0, 0, w - 1, h - 1)};
}

void capture(StartState& s)
{
    memcpy(&s.screen, &screen, sizeof screen);
    s.pointer = pointer;
    s.mouseX = mouseX;
    s.mouseY = mouseY;
    s.mouseButtons = mouseButtons;
    s.clearBlock = copyOf(clearBlockImage);
    s.hairlineH = copyOf(hairlineImageH);
    s.hairlineV = copyOf(hairlineImageV);
    s.knobY = sliderKnobY;
}

// Page 1 is never drawn on, so only page 0 comes back.
void restore(StartState& s)
{
    memcpy(&screen, &s.screen, offsetof(Screen, pixels));
    memcpy(screen.pixels[0], s.screen.pixels[0], sizeof screen.pixels[0]);
    pointer = s.pointer;
    mouseX = s.mouseX;
    mouseY = s.mouseY;
    mouseButtons = s.mouseButtons;
    clearBlockImage = s.clearBlock.data();
    hairlineImageH = s.hairlineH.data();
    hairlineImageV = s.hairlineV.data();
    sliderKnobY = s.knobY;
    readoutTextX[0] = readoutTextY[0] = '\0';
}

// A step from three bytes: a key, an extended key, a mouse move or a pause.
void addStep(Script& script, uint8_t kind, uint8_t a, uint8_t b)
{
    switch (kind % 5) {
    case 0: script.key(a); break;
    case 1: script.extended(scanCodes[a % (sizeof scanCodes / sizeof *scanCodes)]); break;
    case 2:
    case 3: script.mouse(a * 641 / 255, b * 481 / 255, (kind >> 3) & 7); break;
    default: script.idle(a % 8); break;
    }
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    useHeadless(Script{});
    resetDeviceState();
    resetPanelState();
    startPanel();
    capture(panelStart);
    freePlotImages();

    // A picture of its own rather than a function.dat: items and runs of
    // every colour over the first rows, with page 1 shown meanwhile as at
    // start-up.  What startPicture's own search drew (a picture it found,
    // or the line saying it found none) is cleared first.
    resetDeviceState();
    startPicture();
    clearScreen();
    unsigned char bytes[600];
    for (int i = 0; i < 600; i++) bytes[i] = static_cast<unsigned char>(i % 2 ? 0x80 + (i % 100) : (i / 2) % 16);
    static PictureReader reader;
    openPictureReader(reader, bytes, sizeof bytes);
    showPage(1);
    drawPicture(reader);
    showPage(0);
    capture(pictureStart);
    freePlotImages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    bool picture = data[0] & 1;
    // The first bytes up to an Enter are the first formula; the rest are steps.
    Script script;
    size_t i = 1;
    for (; i < size && data[i] != keyEnter && i < 40; i++) script.key(data[i]);
    script.key(keyEnter);
    for (i++; i + 2 < size && script.steps.size() < maxSteps; i += 3)
        addStep(script, data[i], data[i + 1], data[i + 2]);
    // Buttons let go before the Esc, so no drag outlasts the script.
    script.mouse(320, 200, 0);
    script.key(keyEscape);
    restore(picture ? pictureStart : panelStart);
    clearFormulaHistory();   // each input from a fresh run: no lines of the one before
    useHeadless(script);
    try {
        if (picture) runPicture();
        else runPanel();
    } catch (const HeadlessScriptEnd&) {}
    return 0;
}
