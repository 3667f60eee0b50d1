// screen.h - the pure screen model behind device.h: framebuffer pages,
// colour, view origin, text grid, pointer and key queue.  No window here;
// a backend (backend.h) presents it and feeds input into it.
//
// Contract:
//  - pixels[page][y * screenMaxWidth + x] holds a colour index 0..15; only
//    the mode's width x height part is used.
//  - changedBoxes[0..changedCount) cover every pixel of the shown picture
//    drawn since the last present (presented()), merged into a few boxes,
//    in screen pixels; a present need convert and send only them.
//  - screen is owned by screen.cpp, pointer by mouse.cpp, the key queue by
//    keyboard.cpp.  Everything starts as at program start: text mode, the
//    pointer hidden (counter -1), no key queued.
#pragma once

#include "device.h"

#include <cstdint>
#include <vector>

constexpr int screenMaxWidth = 640;
constexpr int screenMaxHeight = 480;
constexpr int screenMaxPages = 2;
constexpr int textColumns = 80;
constexpr int textColour = 15;     // outText
constexpr int consoleColour = 7;   // console output: light grey, the DOS console's default
constexpr int changedBoxLimit = 16;

struct Screen {
    int mode;            // 18, 16, or 0 when no graphics mode is set
    int width, height;   // pixels of the mode
    int pages;           // 1 or 2
    int cellHeight;      // 16 or 14
    int textRows;        // 30 or 25
    int shownPage;
    int colour;                // current drawing colour 0..15
    int penX, penY;            // current position, view coordinates
    int originX, originY;      // view origin, screen coordinates
    int textRow, textColumn;   // next text position, from 1 (column 81: wraps at the next character)
    bool changed;              // something visible changed since the last present
    int changedCount;
    Box changedBoxes[changedBoxLimit];   // what of the shown picture changed, disjoint or not
    uint8_t pixels[screenMaxPages][screenMaxWidth * screenMaxHeight];
};
extern Screen screen;

// Pixel of a page in screen coordinates; 0 outside the mode.
uint8_t screenPixel(int page, int x, int y);

// These pixels of the shown picture changed (clipped to the screen; an
// empty box is nothing): added to the changed boxes, merged with a box
// they touch or come near, or with the closest when all are in use.
void markChanged(Box box);
// All of the shown picture changed (mode set, clear, scroll, page shown).
void markScreenChanged();
// A present has shown everything: nothing has changed since.
void presented();

struct PointerState {
    int x, y;   // host pointer, screen pixels, inside the ranges
    int buttons;
    int minX, minY, maxX, maxY;
    int counter;        // visibility counter: shown exactly while 0
    long hiddenShows;   // show requests that left the pointer hidden, so far
    // Presses from all buttons up that no read has seen yet, oldest first:
    // where each began, every button it held, and whether all are up again
    // (a tap).  A third press takes the second's place.
    struct Press {
        int x, y, buttons;
        bool ended;
    };
    static constexpr int pressesKept = 2;
    Press presses[pressesKept];
    int pressCount;
    int wheelNotches;   // rolled and not yet taken, away from the user positive
};
extern PointerState pointer;

// True while the pointer is to be drawn: counter 0 in a graphics mode.
bool pointerShown();

// The default 16-colour palette, 0xRRGGBB.
extern const uint32_t paletteRgb[16];

// Input entering the model from a backend.
void pushKey(int code);   // one code; an extended key is pushed as 0 then scan code
// One key of one or two codes; a full queue first drops its oldest whole
// keys (never half of an extended key), so the newest keys are kept.
bool pushKeys(const int* codes, int count);
bool keyQueued();
int popKey();
// Codes the program has read since it started: a backend sees from it that
// the program is acting on a key.
unsigned long keysTaken();
void setPointerPosition(int x, int y);   // clamps to the ranges
// The buttons now.  A button event's position is set first, so that a
// press is kept for the reads at the place where it began.
void setPointerButtons(int buttons);
void addWheelNotches(int notches);   // away from the user positive

// Page `page` of the screen through the palette, width x height of the mode
// (a screenshot, the picture tool's import check).
std::vector<uint32_t> screenRgb(int page, int& width, int& height);

// Back to program start, one per owning file: no key queued (and none
// taken); the pointer, the mouse state and the held pace as at the reset.
// For a test backend that starts a program anew in one process.
void resetKeyQueue();
void resetPointerState();
