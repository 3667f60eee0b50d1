// eventloop.cpp - the poll pass and the formula and event loops of both
// editions.
#include "eventloop.h"

#include "device.h"
#include "formula.h"
#include "keycodes.h"

int16_t lastKey;

namespace {

// One pass: a key, the wheel, the mouse, the edition's held-button actions.
Next pollPass(const Edition& edition, bool& keepPolling)
{
    if (keyWaiting()) {
        lastKey = int16_t(readKey());
        keepPolling = false;
        switch (lastKey) {
        case keyExtended: panForArrow(readKey()); break;
        case keyEnter: return Next::newFormula;
        case keyPlus: edition.zoomInStep(); break;
        case keyMinus: edition.zoomOutStep(); break;
        case keyTrace:
        case keyTraceLower: toggleTrace(); break;
        default: break;
        }
    }

    int notches = takeWheelNotches();
    if (notches != 0) keepPolling = false;
    for (; notches > 0; --notches) edition.zoomInStep();
    for (; notches < 0; ++notches) edition.zoomOutStep();

    readMouseState();
    trackCrossHair(edition.layout);
    if (mouseButtons == 0) return Next::redrawUnlessEsc;
    return edition.heldButtonActions(keepPolling);
}

// From the view's reset to an accepted formula.
void readNewFormula(const Edition& edition)
{
    resetView();
    if (edition.beforeFormula) edition.beforeFormula();
    scanFormula();
    discardMouseInput();   // taps and notches at the formula line are not for the plot
    if (edition.afterFormula) edition.afterFormula();
}

}   // namespace

void runEventLoops(const Edition& edition)
{
    lastKey = 0;
    for (;;) {
        readNewFormula(edition);
        Next next = Next::redrawUnlessEsc;
        while (next == Next::redrawUnlessEsc) {
            if (lastKey == keyEscape) return;
            redrawPlot(edition.layout);
            bool keepPolling = true;
            while (keepPolling && next == Next::redrawUnlessEsc) next = pollPass(edition, keepPolling);
        }
        if (next == Next::leave) return;
    }
}

void putAtScreen(int x, int y, const unsigned char* image)
{
    const ViewPoint p = screenToView(x, y);
    putImage(p.x, p.y, image, putOverwrite);
}
