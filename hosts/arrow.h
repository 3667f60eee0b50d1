// arrow.h - the pointer arrow that the window and browser backends draw
// over the picture when presenting (never into the framebuffer).
//
// Contract: drawPointerArrow paints the arrow with its hot spot at (x, y)
// into 32-bit pixels of width x height, clipped; the outline is opaque
// black and the inside opaque white, 0xFF000000 and 0xFFFFFFFF, which read
// the same as ARGB words and as RGBA bytes.
#pragma once

#include <cstdint>

// Hot spot at the top left: 'X' black outline, '.' white.
constexpr const char* pointerArrow[] = {
    "X",          "XX",          "X.X",     "X..X",     "X...X",    "X....X",    "X.....X",   "X......X", "X.......X",
    "X........X", "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X", "      XX",
};

constexpr int pointerArrowRows = int(sizeof pointerArrow / sizeof pointerArrow[0]);

// The widest row's length: the arrow covers pointerArrowColumns x pointerArrowRows.
constexpr int pointerArrowColumns = [] {
    int widest = 0;
    for (const char* row : pointerArrow) {
        int n = 0;
        while (row[n]) ++n;
        widest = n > widest ? n : widest;
    }
    return widest;
}();

// Paints the arrow at (x, y) into pixels, clipped to the picture.
inline void drawPointerArrow(uint32_t* pixels, int width, int height, int x, int y)
{
    for (int r = 0; r < pointerArrowRows; ++r)
        for (int c = 0; pointerArrow[r][c]; ++c) {
            const int px = x + c, py = y + r;
            if (pointerArrow[r][c] == ' ' || px < 0 || py < 0 || px >= width || py >= height) continue;
            pixels[py * width + px] = pointerArrow[r][c] == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
        }
}
