// screen.h - the pure screen model behind device.h: framebuffer pages,
// colour, view origin, text grid, pointer and key queue.  No window here;
// a backend (backend.h) presents it and feeds input into it.
#pragma once

#include <cstdint>

constexpr int screenMaxWidth = 640;
constexpr int screenMaxHeight = 480;
constexpr int screenMaxPages = 2;

struct Screen {
    int mode;                 // 18, 16, or 0 when no graphics mode is set
    int width, height;        // pixels of the mode
    int pages;                // 1 or 2
    int cellHeight;           // 16 or 14
    int textRows;             // 30 or 25
    int shownPage;
    int colour;               // current drawing colour 0..15
    int penX, penY;           // current position, view coordinates
    int originX, originY;     // view origin, screen coordinates
    int textRow, textColumn;  // next text position, from 1
    bool changed;             // something visible changed since the last present
    uint8_t pixels[screenMaxPages][screenMaxWidth * screenMaxHeight];
};
extern Screen screen;

// Pixel of a page in screen coordinates; 0 outside the mode.
uint8_t screenPixel(int page, int x, int y);

struct PointerState {
    int x, y;                 // host pointer, screen pixels, inside the ranges
    int buttons;
    int minX, minY, maxX, maxY;
    int counter;              // visibility counter: shown exactly while 0
};
extern PointerState pointer;

// The default 16-colour palette, 0xRRGGBB.
extern const uint32_t paletteRgb[16];

// Input entering the model from a backend.
void pushKey(int code);       // one code; an extended key is pushed as 0 then scan code
bool keyQueued();
int popKey();
void setPointerPosition(int x, int y);  // clamps to the ranges
void setPointerButtons(int buttons);
