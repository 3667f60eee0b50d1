// mouse.cpp - the mouse state and the pointer counting of the mouse driver,
// the presses kept until a read sees them, the wheel's notches, the pace of
// actions repeated while a button is held, the clock it reads, and the
// short pause.
#include "device.h"
#include "screen.h"
#include "backend.h"

#include <algorithm>

namespace {

// Program start: the middle of 640x480, hidden, no button, nothing kept.
constexpr PointerState startPointer = {320, 240, 0, 0, 0, 639, 479, -1, 0, {}, 0, 0, 0};

}   // namespace

int16_t mouseX, mouseY, mouseButtons;
int16_t mousePressX = -1, mousePressY = -1;
PointerState pointer = startPointer;

namespace {

bool pressPending;      // a press seen by readMouseState, not yet taken by heldButtonRepeat
long long lastRepeat;   // clock of the last held repeat

// No press kept for the reads any more.
void forgetPresses() { pointer.pressCount = 0; }

}   // namespace

void resetPointerState()
{
    pointer = startPointer;
    mouseX = mouseY = mouseButtons = 0;
    mousePressX = mousePressY = -1;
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
    forgetPresses();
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

// The real state, unless a press began and ended since the last read: then
// that press, held where it began, once.
void readMouseState()
{
    currentBackend().pump(PumpPoint::MouseRead);
    PointerState& p = pointer;
    if (p.pressCount > 0) {
        pressPending = true;
        mousePressX = toInt16(p.presses[0].x);   // the oldest press kept is the one this read shows
        mousePressY = toInt16(p.presses[0].y);
    }
    if (p.pressCount > 0 && p.presses[0].ended) {
        const PointerState::Press tap = p.presses[0];
        std::copy(p.presses + 1, p.presses + p.pressCount, p.presses);
        --p.pressCount;
        mouseX = toInt16(tap.x);
        mouseY = toInt16(tap.y);
        mouseButtons = toInt16(tap.buttons);
        return;
    }
    forgetPresses();   // the one left is under way: the real state shows it
    mouseX = toInt16(pointer.x);
    mouseY = toInt16(pointer.y);
    mouseButtons = toInt16(pointer.buttons);
}

// Presses already over are dropped; one under way stays.
void discardMouseInput()
{
    PointerState& p = pointer;
    if (p.pressCount > 0 && !p.presses[p.pressCount - 1].ended) {
        p.presses[0] = p.presses[p.pressCount - 1];
        p.pressCount = 1;
    } else {
        forgetPresses();
    }
    p.wheelNotches = 0;
}

// Returns the notches not yet taken and clears them.
int takeWheelNotches()
{
    const int notches = pointer.wheelNotches;
    pointer.wheelNotches = 0;
    if (notches != 0) ++pointer.wheelTakes;
    return notches;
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

// A press from all up is kept for the reads; the buttons of one under way
// join it, and its end is noted.
void setPointerButtons(int buttons)
{
    PointerState& p = pointer;
    buttons &= 7;
    if (p.buttons == 0 && buttons != 0) {
        if (p.pressCount == PointerState::pressesKept) --p.pressCount;
        p.presses[p.pressCount++] = {p.x, p.y, buttons, false};
    } else if (p.pressCount > 0 && !p.presses[p.pressCount - 1].ended) {
        p.presses[p.pressCount - 1].buttons |= buttons;
        p.presses[p.pressCount - 1].ended = buttons == 0;
    }
    p.buttons = buttons;
}

// Adds notches, keeping the count within wheelNotchLimit either way.
void addWheelNotches(int notches)
{
    const long long sum = (long long)pointer.wheelNotches + notches;
    pointer.wheelNotches = int(std::clamp<long long>(sum, -wheelNotchLimit, wheelNotchLimit));
}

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
