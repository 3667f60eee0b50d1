// A formula line typed on the panel screen's entry row; what is accepted is
// plotted, and the cross-hair and readout are drawn at a few points.  The
// images and the panel screen are made once and put back before each run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device.h"
#include "formula.h"
#include "headless.h"
#include "keycodes.h"
#include "panel.h"
#include "panelimages.h"
#include "plotview.h"
#include "screen.h"

namespace {

PanelImages images;
Screen startScreen;   // page 0 and the drawing state after the panel is drawn
PointerState startPointer;

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    resetDeviceState();
    useHeadless(Script{});
    preparePanelImages(images);
    drawPanelScreen();
    setEntryLine(panelEntryLine);
    memcpy(&startScreen, &screen, sizeof screen);
    startPointer = pointer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(formulaLimit)) size = formulaLimit;
    memcpy(&screen, &startScreen, offsetof(Screen, pixels));
    memcpy(screen.pixels[0], startScreen.pixels[0], sizeof screen.pixels[0]);
    pointer = startPointer;
    Script script;
    unsigned sum = 0;
    for (size_t i = 0; i < size; i++) {
        script.key(data[i] == keyEnter ? ' ' : data[i]);
        sum = sum * 31 + data[i];
    }
    script.key(keyEnter);
    useHeadless(script);
    clearFormulaHistory();   // a byte pair 0, 72 is Up: no line of an earlier input comes back
    resetView();
    try {
        scanFormula();
    } catch (const HeadlessScriptEnd&) {
        return 0;   // the line was refused and asked for again
    }
    redrawPlot(panelLayout);
    // The centre, a point from the line's bytes, the plot's last tracked
    // pixel and a point outside the plot.
    const int points[][2] = {{250, 220}, {int(1 + sum % 489), int(1 + sum / 489 % 429)}, {499, 439}, {600, 100}};
    for (const auto& p : points) {
        setPointerPosition(p[0], p[1]);
        readMouseState();
        trackCrossHair(panelLayout);
    }
    return 0;
}
