// pictureedition.cpp - pictureplot: start-up, formula loop, event loop, exit.

#include "device.h"
#include "formula.h"
#include "keycodes.h"
#include "picture.h"
#include "plotview.h"

const LayoutProfile pictureLayout = {
    /* plotLeft, plotTop */ 10,
    30,
    /* plotWidth, plotHeight */ 490,
    310,
    /* clearBlockWidth, clearBlockHeight */ 490,
    156,
    /* clearBlockStep */ 155,
    /* hairlineLengthH, hairlineLengthV */ 490,
    310,
    /* hairlineColour */ 3,
    /* axisColour */ 15,
    /* axisLengthX, axisLengthY */ 489,
    309,
    /* curveColour */ 15,
    /* curveBottom */ 339,
    /* trackLimitX, trackLimitY */ 489,
    309,
    /* readoutRowX, readoutRowY, readoutColumn */ 4,
    5,
    67,
};

namespace {

constexpr int edgeBand = 10;
// A held edge band or zoom region acts on the press and then this often,
// about the pace of the passes on the machines the program was made for.
constexpr int heldRepeatMs = 100;
constexpr int noKey = -1;   // anything but Esc: the first formula is drawn

// Each buffer is sized for a box one pixel larger than what it captures.
void prepareImages(int screenWidth, int screenHeight)
{
    allocatePlotImages(imageSize(0, 0, 0, screenHeight), imageSize(0, 0, screenWidth, 0), imageSize(0, 0, 490, 156));
    stopUnlessImagesAllocated(abnormalTermination);
    capturePlotImages(pictureLayout, screenWidth, screenHeight);   // the screen is still black
    clearScreen();
}

// Where a poll pass leads: on polling while keepPolling is set, then the
// exit test and, unless Esc was read, a redraw; a new formula; or the exit.
enum class Next { redrawUnlessEsc, newFormula, leave };

// One poll pass: a key, the wheel, the mouse, the buttons.  Returns how to
// go on; keepPolling is cleared by anything that needs a redraw.
Next pollPass(int16_t& lastKey, bool& keepPolling, int screenWidth, int screenHeight)
{
    if (keyWaiting()) {
        lastKey = static_cast<int16_t>(readKey());
        switch (lastKey) {
        case keyExtended: panForArrow(readKey()); break;
        case keyEnter: return Next::newFormula;
        case keyPlus: zoomIn(); break;
        case keyMinus: zoomOut(); break;
        default: break;
        }
        keepPolling = false;
    }

    // The wheel's notches as + (away from the user) and - keys; lastKey stays.
    int notches = takeWheelNotches();
    if (notches != 0) keepPolling = false;
    for (; notches > 0; --notches) zoomIn();
    for (; notches < 0; ++notches) zoomOut();

    readMouseState();
    trackCrossHair(pictureLayout);

    if (mouseButtons != 0) {
        int x = mouseX, y = mouseY;
        bool act = heldButtonRepeat(heldRepeatMs);
        if (act && x < edgeBand) {
            panView(1, 0);
            keepPolling = false;
        }
        if (act && x > screenWidth - edgeBand) {
            panView(-1, 0);
            keepPolling = false;
        }
        if (act && y < edgeBand) {
            panView(0, 1);
            keepPolling = false;
        }
        if (act && y > screenHeight - edgeBand) {
            panView(0, -1);
            keepPolling = false;
        }
        if (act && strictlyInBox(zoomInRegion, x, y) && plotView.spanUnits > 3) {
            zoomIn();
            keepPolling = false;
        }
        if (strictlyInBox(newFormulaRegion, x, y)) return Next::newFormula;
        if (act && strictlyInBox(zoomOutRegion, x, y)) {
            zoomOut();
            keepPolling = false;
        }
        if (strictlyInBox(exitRegion, x, y)) return Next::leave;
    }
    return Next::redrawUnlessEsc;
}

int leaveProgram()
{
    hidePointer();
    setVideoMode(-1);
    freePlotImages();
    return 0;
}

}   // namespace

void startPicture()
{
    freePlotImages();
    clearFormulaHistory();   // a run of the program in a process that ran one before

    if (!installFaultTrap()) abnormalTermination();
    resetMouse();
    setVideoMode(16);
    const int screenWidth = videoWidth(), screenHeight = videoHeight();
    prepareImages(screenWidth, screenHeight);

    showPage(1);
    loadScreenPicture();
    showPage(0);
    setMouseRanges(0, 0, screenWidth, screenHeight);
    movePointer(20, 20);
}

void runPicture()
{
    setEntryLine(pictureEntryLine);
    // The mode's size, as the start-up read it after the mode set.
    const int screenWidth = videoWidth(), screenHeight = videoHeight();
    int16_t lastKey = noKey;
    for (;;) {
        resetView();
        scanFormula();
        discardMouseInput();   // taps and notches at the formula line are not for the plot
        if (lastKey == keyEscape) return;

        Next next = Next::redrawUnlessEsc;
        while (next == Next::redrawUnlessEsc) {
            redrawPlot(pictureLayout);
            bool keepPolling = true;
            while (keepPolling && next == Next::redrawUnlessEsc)
                next = pollPass(lastKey, keepPolling, screenWidth, screenHeight);
            if (next == Next::redrawUnlessEsc && lastKey == keyEscape) next = Next::leave;
        }
        if (next == Next::leave) return;
    }
}

int pictureMain(int, char**)
{
    startPicture();
    runPicture();
    return leaveProgram();
}
