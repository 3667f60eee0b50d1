// mouse.cpp - the mouse state and the pointer counting of the mouse driver,
// the pace of actions repeated while a button is held, the clock it reads,
// and the short pause.
#include "device.h"
#include "screen.h"
#include "backend.h"

#include <algorithm>

int16_t mouseX, mouseY, mouseButtons;
PointerState pointer = {320, 240, 0, 0, 0, 639, 479, -1, 0};

namespace {

bool pressPending;      // a press seen by readMouseState, not yet taken by heldButtonRepeat
long long lastRepeat;   // clock of the last held repeat

}   // namespace

void resetPointerState()
{
    pointer = {320, 240, 0, 0, 0, 639, 479, -1, 0};
    mouseX = mouseY = mouseButtons = 0;
    pressPending = false;
    lastRepeat = 0;
}

bool pointerShown() { return pointer.counter == 0 && graphicsActive(); }

namespace {

void visibilityChanged()
{
    if (graphicsActive()) screen.changed = true;
}

int16_t toInt16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

}   // namespace

// Like the driver's reset: pointer hidden in the middle, ranges the whole
// screen of the mode.
int resetMouse()
{
    const bool wasShown = pointerShown();
    const int w = screen.width > 0 ? screen.width : 640, h = screen.height > 0 ? screen.height : 480;
    pointer.minX = pointer.minY = 0;
    pointer.maxX = w - 1;
    pointer.maxY = h - 1;
    pointer.counter = -1;
    pointer.buttons = 0;
    setPointerPosition(w / 2, h / 2);
    if (wasShown) visibilityChanged();
    return -1;
}

void showPointer()
{
    if (pointer.counter >= 0) return;
    if (++pointer.counter == 0) visibilityChanged();
    else ++pointer.hiddenShows;
}

void hidePointer()
{
    if (pointer.counter-- == 0) visibilityChanged();
}

void readMouseState()
{
    currentBackend().pump(PumpPoint::MouseRead);
    if (mouseButtons == 0 && pointer.buttons != 0) pressPending = true;
    mouseX = toInt16(pointer.x);
    mouseY = toInt16(pointer.y);
    mouseButtons = toInt16(pointer.buttons);
}

// True on a press not yet taken, then once per interval while held.
bool heldButtonRepeat(int intervalMs)
{
    if (mouseButtons == 0) {
        pressPending = false;
        return false;
    }
    const long long now = clockMilliseconds();
    if (!pressPending && now - lastRepeat < intervalMs) return false;
    // On a schedule from the press, so passes that come late do not slow it.
    lastRepeat = pressPending || now - lastRepeat >= 2 * intervalMs ? now : lastRepeat + intervalMs;
    pressPending = false;
    return true;
}

long long clockMilliseconds() { return currentBackend().milliseconds(); }

void setPointerPosition(int x, int y)
{
    const int nx = std::clamp(x, pointer.minX, pointer.maxX), ny = std::clamp(y, pointer.minY, pointer.maxY);
    if ((nx != pointer.x || ny != pointer.y) && pointerShown()) screen.changed = true;
    pointer.x = nx;
    pointer.y = ny;
}

void setPointerButtons(int buttons) { pointer.buttons = buttons & 7; }

void movePointer(int x, int y)
{
    setPointerPosition(x, y);
    currentBackend().warpPointer(pointer.x, pointer.y);
}

void setMouseRanges(int minX, int minY, int maxX, int maxY)
{
    pointer.minX = std::min(minX, maxX);
    pointer.maxX = std::max(minX, maxX);
    pointer.minY = std::min(minY, maxY);
    pointer.maxY = std::max(minY, maxY);
    setPointerPosition(pointer.x, pointer.y);
}

void shortPause() { currentBackend().pause(262144); }
