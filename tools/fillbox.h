// fillbox.h - a filled rectangle for the drawing tools (makepicture,
// makeicon): corners included, in view coordinates, a row fill per row.
#pragma once

#include "device.h"

inline void fillBox(int x1, int y1, int x2, int y2, int colour)
{
    setColour(colour);
    for (int y = y1; y <= y2; ++y) setPixelRow(x1, y, x2 - x1 + 1);
}
