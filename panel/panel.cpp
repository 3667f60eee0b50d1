// panel.cpp - start-up, the formula and event loops, and shutdown of the
// panel edition.
#include "panel.h"

#include <algorithm>

#include "device.h"
#include "eventloop.h"
#include "formula.h"
#include "plotview.h"

unsigned char* knobImage;
unsigned char* knobBackImage;
int16_t sliderKnobY;

namespace {

constexpr int knobColumn = 555;
constexpr int knobStartRow = 282;

// The slider's regions and the buttons, hit strictly inside; the knob keeps
// to the track's rows.
constexpr int knobGrabLeft = 555, knobGrabRight = 575;
constexpr Box sliderTrack = {knobGrabLeft, 225, knobGrabRight, 350};
constexpr Box exitButton = {520, 444, 610, 464};
constexpr Box newButton = {520, 412, 610, 432};

bool pointerIn(const Box& box) { return strictlyInBox(box, mouseX, mouseY); }

// A button acts for a press begun on it, with the pointer on it still.
bool pressedOn(const Box& box) { return pointerIn(box) && strictlyInBox(box, mousePressX, mousePressY); }

// The knob is taken by a press begun on it, wherever the pointer is now.
bool pressBeganOnKnob()
{
    return strictlyInBox({knobGrabLeft, sliderKnobY, knobGrabRight, sliderKnobY + 20}, mousePressX, mousePressY);
}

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

// The knob holds on while the button is held, wherever the pointer goes,
// at the pointer's row kept inside the track; the view changes at every
// move, the plot is redrawn after the drag.
void dragKnob(bool& keepPolling)
{
    while (mouseButtons != 0) {
        const int row = std::clamp(int(mouseY), sliderTrack.top + 1, sliderTrack.bottom - 1);
        if (row != sliderKnobY) {
            moveKnob(row);
            setSpan(sliderKnobY / 3 - 74);
            keepPolling = false;
        }
        readMouseState();
    }
}

// The panel's own part of a pass with a button held: the slider, the edge
// bands, EXIT and NEW.
Next heldButtonActions(bool& keepPolling)
{
    if (pressBeganOnKnob()) dragKnob(keepPolling);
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
    if (pressedOn(exitButton)) {
        press(exitButton);
        return Next::leave;
    }
    if (pressedOn(newButton)) {
        press(newButton);
        return Next::newFormula;
    }
    return Next::redrawUnlessEsc;
}

// The knob leaves its place for the formula line and comes back at span 20.
void eraseKnob()
{
    putAtScreen(knobColumn, sliderKnobY, knobBackImage);
    sliderKnobY = knobStartRow;
}

void putKnobAtStart() { putAtScreen(knobColumn, knobStartRow, knobImage); }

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
    setEntryLine(panelEntryLine);
    runEventLoops({panelLayout, zoomInStep, zoomOutStep, heldButtonActions, eraseKnob, putKnobAtStart});
}

int panelMain(int argc, char** argv)
{
    (void)argv;
    if (argc > 1) {
        printBanner();
        return 0;
    }
    startPanel();
    runPanel();
    return shutdown();
}
