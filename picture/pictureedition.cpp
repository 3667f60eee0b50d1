// pictureedition.cpp - pictureplot: start-up, formula loop, event loop, exit.

#include "device.h"
#include "eventloop.h"
#include "formula.h"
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

// Each buffer is sized for a box one pixel larger than what it captures.
void prepareImages(int screenWidth, int screenHeight)
{
    allocatePlotImages(imageSize(0, 0, 0, screenHeight), imageSize(0, 0, screenWidth, 0), imageSize(0, 0, 490, 156));
    stopUnlessImagesAllocated(abnormalTermination);
    capturePlotImages(pictureLayout, screenWidth, screenHeight);   // the screen is still black
    clearScreen();
}

// A region acts for a press begun on it, with the pointer on it still.
bool pressedOn(const Box& region, int x, int y)
{
    return strictlyInBox(region, x, y) && strictlyInBox(region, mousePressX, mousePressY);
}

// The picture's own part of a pass with a button held: the edge bands and
// the four regions.
Next heldButtonActions(bool& keepPolling)
{
    const int x = mouseX, y = mouseY;
    const bool act = heldButtonRepeat(heldRepeatMs);
    if (act && x < edgeBand) {
        panView(1, 0);
        keepPolling = false;
    }
    if (act && x > videoWidth() - edgeBand) {
        panView(-1, 0);
        keepPolling = false;
    }
    if (act && y < edgeBand) {
        panView(0, 1);
        keepPolling = false;
    }
    if (act && y > videoHeight() - edgeBand) {
        panView(0, -1);
        keepPolling = false;
    }
    if (act && pressedOn(zoomInRegion, x, y) && plotView.spanUnits > 3) {
        zoomIn();
        keepPolling = false;
    }
    if (pressedOn(newFormulaRegion, x, y)) return Next::newFormula;
    if (act && pressedOn(zoomOutRegion, x, y)) {
        zoomOut();
        keepPolling = false;
    }
    if (pressedOn(exitRegion, x, y)) return Next::leave;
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
    runEventLoops({pictureLayout, zoomIn, zoomOut, heldButtonActions, nullptr, nullptr});
}

int pictureMain(int, char**)
{
    startPicture();
    runPicture();
    return leaveProgram();
}
