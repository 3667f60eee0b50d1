// panel.cpp - start-up, the formula and event loops, and shutdown of the
// panel edition.
#include "panel.h"

#include "device.h"
#include "formula.h"
#include "keycodes.h"
#include "plotview.h"

unsigned char* knobImage;
unsigned char* knobBackImage;
int16_t sliderKnobY;
int16_t lastKey;

namespace {

constexpr int knobColumn = 555;
constexpr int knobStartRow = 282;

// The slider's regions and the buttons, hit strictly inside.
constexpr int knobGrabLeft = 555, knobGrabRight = 575;
constexpr Box sliderTrack = {knobGrabLeft, 225, knobGrabRight, 350};
constexpr Box exitButton = {520, 444, 610, 464};
constexpr Box newButton = {520, 412, 610, 432};

// A held edge band pans on the press and then this often, about the pace
// of the passes on the machines the program was made for.
constexpr int heldRepeatMs = 100;

// Where the poll passes lead: the exit test and, unless Esc was read, a
// redraw; a new formula; or the shutdown.
enum class Next { redrawUnlessEsc, newFormula, leave };

void putAtScreen(int x, int y, const unsigned char* image)
{
    ViewPoint p = screenToView(x, y);
    putImage(p.x, p.y, image, putOverwrite);
}

bool pointerIn(const Box& box) { return strictlyInBox(box, mouseX, mouseY); }

bool onKnob() { return pointerIn({knobGrabLeft, sliderKnobY, knobGrabRight, sliderKnobY + 20}); }

void press(const Box& button) { pressButton(button.left, button.top, button.right, button.bottom); }

// The knob shows the span while it is below 41: row 3 * (74 + span).
void showSpanOnKnob()
{
    if (plotView.spanUnits < 41) moveKnob(truncToPixel(3 * (74 + plotView.spanUnits)));
}

void freeImages()
{
    freePlotImages();
    freeImage(knobImage);
    freeImage(knobBackImage);
}

// Allocates and captures the five prepared images; systemError if any
// allocation failed (all five are tried first).
void prepareImages(int width, int height)
{
    allocatePlotImages(imageSize(0, 0, 0, height), imageSize(0, 0, width, 0), imageSize(0, 0, 470, 205));
    knobImage = allocateImage(imageSize(55, 55, 75, 75));
    knobBackImage = allocateImage(imageSize(55, 55, 75, 75));
    stopUnlessImagesAllocated(systemError, {knobImage, knobBackImage});

    // The track is captured before the bevel goes over it.
    capturePlotImages(panelLayout, width, height);
    setColour(15);
    rectangleOutline(50, 50, 80, 80);
    setColour(7);
    floodFill(51, 51, 15);
    getImage(55, 55, 75, 75, knobBackImage);
    drawRaisedBevel(55, 55, 75, 75);
    getImage(55, 55, 75, 75, knobImage);
}

// What + does: zoom in down to span 2, the knob following.
void zoomInStep()
{
    if (plotView.spanUnits > 3) {
        zoomIn();
        showSpanOnKnob();
    }
}

// What - does: zoom out, the knob following below span 41.
void zoomOutStep()
{
    zoomOut();
    showSpanOnKnob();
}

void readKeyPass(bool& keepPolling, Next& next)
{
    lastKey = int16_t(readKey());
    keepPolling = false;
    switch (lastKey) {
    case keyExtended: panForArrow(readKey()); break;
    case keyEnter: next = Next::newFormula; break;
    case keyPlus: zoomInStep(); break;
    case keyMinus: zoomOutStep(); break;
    default: break;
    }
}

// Each wheel notch away from the user as +, toward as -; lastKey stays.
void wheelPass(bool& keepPolling)
{
    int notches = takeWheelNotches();
    if (notches != 0) keepPolling = false;
    for (; notches > 0; --notches) zoomInStep();
    for (; notches < 0; ++notches) zoomOutStep();
}

// The slider follows the pointer while a button is held inside the track;
// the view changes at every move, the plot is redrawn after the drag.
void dragKnob(bool& keepPolling)
{
    while (mouseButtons != 0 && pointerIn(sliderTrack)) {
        if (mouseY != sliderKnobY) {
            moveKnob(mouseY);
            setSpan(sliderKnobY / 3 - 74);
            keepPolling = false;
        }
        readMouseState();
    }
}

// Poll passes after a redraw, until one asks for a redraw, a new formula or
// the end.
Next pollPasses()
{
    bool keepPolling = true;
    while (keepPolling) {
        Next next = Next::redrawUnlessEsc;
        if (keyWaiting()) {
            readKeyPass(keepPolling, next);
            if (next == Next::newFormula) return next;
        }
        wheelPass(keepPolling);
        readMouseState();
        trackCrossHair(panelLayout);
        if (mouseButtons == 0) continue;

        if (onKnob()) dragKnob(keepPolling);
        if (heldButtonRepeat(heldRepeatMs)) {
            if (0 < mouseX && mouseX < 10) {
                panView(+1, 0);
                keepPolling = false;
            }
            if (490 < mouseX && mouseX < 500) {
                panView(-1, 0);
                keepPolling = false;
            }
            if (0 < mouseY && mouseY < 10) {
                panView(0, +1);
                keepPolling = false;
            }
            if (430 < mouseY && mouseY < 440) {
                panView(0, -1);
                keepPolling = false;
            }
        }
        if (pointerIn(exitButton)) {
            press(exitButton);
            return Next::leave;
        }
        if (pointerIn(newButton)) {
            press(newButton);
            return Next::newFormula;
        }
    }
    return Next::redrawUnlessEsc;
}

void readNewFormula()
{
    resetView();
    putAtScreen(knobColumn, sliderKnobY, knobBackImage);
    sliderKnobY = knobStartRow;
    scanFormula();
    discardMouseInput();   // taps and notches at the formula line are not for the plot
    putAtScreen(knobColumn, knobStartRow, knobImage);
}

int shutdown()
{
    hidePointer();
    setVideoMode(-1);
    freeImages();
    return 0;
}

}   // namespace

void moveKnob(int row)
{
    hidePointer();
    putAtScreen(knobColumn, sliderKnobY, knobBackImage);
    putAtScreen(knobColumn, row, knobImage);
    showPointer();
    sliderKnobY = int16_t(row);
}

void pressButton(int x1, int y1, int x2, int y2)
{
    const ViewPoint a = screenToView(x1, y1), b = screenToView(x2, y2);
    hidePointer();
    drawSunkenBevel(a.x, a.y, b.x, b.y);
    showPointer();
    shortPause();
    hidePointer();
    drawRaisedBevel(a.x, a.y, b.x, b.y);
    showPointer();
}

void resetPanelState()
{
    freeImages();
    plotView = PlotView{};
    readoutTextX[0] = readoutTextY[0] = '\0';
    formulaText[0] = '\0';   // the first prompt blanks as after no line
    clearFormulaHistory();
    sliderKnobY = 0;
}

void startPanel()
{
    if (!installFaultTrap()) systemError();
    resetMouse();
    setVideoMode(18);
    const int width = videoWidth(), height = videoHeight();
    prepareImages(width, height);
    clearScreen();
    drawPanelScreen();
    setMouseRanges(0, 0, width, height);
    movePointer(20, 20);
}

void runPanel()
{
    lastKey = 0;
    setEntryLine(panelEntryLine);
    for (;;) {
        readNewFormula();
        for (;;) {
            if (lastKey == keyEscape) return;
            redrawPlot(panelLayout);
            Next next = pollPasses();
            if (next == Next::leave) return;
            if (next == Next::newFormula) break;
        }
    }
}

int panelMain(int argc, char** argv)
{
    (void)argv;
    resetPanelState();
    if (argc > 1) {
        printBanner();
        return 0;
    }
    startPanel();
    runPanel();
    return shutdown();
}
