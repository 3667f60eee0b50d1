// makepicture.cpp - draws pictureplot's screen decoration on the headless
// screen and writes it as a picture file: makepicture [OUT] (function.dat).
//
// Everything pictureplot draws over is left free: the plot (columns 10-499,
// rows 30-340), the formula line (rows 14-27, columns 16-263) and the
// readout (rows 42-69, columns 528-615).
#include <cstdio>
#include <cstring>

#include "device.h"
#include "fillbox.h"
#include "glyphs.h"
#include "headless.h"
#include "picture.h"
#include "screen.h"
#include "streams.h"

namespace {

constexpr int black = 0, blue = 1, cyan = 3, red = 4, darkGrey = 8, lightGrey = 7;
constexpr int lightBlue = 9, lightCyan = 11, yellow = 14, white = 15;
constexpr int cellWidth = 8, cellHeight = 14;

void outline(int x1, int y1, int x2, int y2, int colour)
{
    setColour(colour);
    rectangleOutline(x1, y1, x2, y2);
}

// Light top and left edges, dark bottom and right: raised; swapped: sunken.
void bevel(int x1, int y1, int x2, int y2, int light, int dark)
{
    setColour(light);
    moveTo(x1, y2);
    lineTo(x1, y1);
    lineTo(x2, y1);
    setColour(dark);
    lineTo(x2, y2);
    lineTo(x1, y2);
}

// The device's 8x14 glyphs in any colour, `scale` pixels per glyph pixel.
void label(int x, int y, const char* text, int colour, int scale = 1)
{
    setColour(colour);
    for (; *text != 0; ++text, x += cellWidth * scale) {
        const unsigned char* rows = glyphs8x14[static_cast<unsigned char>(*text)];
        for (int j = 0; j < cellHeight * scale; ++j)
            for (int i = 0; i < cellWidth * scale; ++i)
                if (rows[j / scale] & (0x80 >> (i / scale))) setPixel(x + i, y + j);
    }
}

// A label with a one-pixel shadow, centred on (cx, cy).
void centredLabel(int cx, int cy, const char* text, int colour, int shadow, int scale = 1)
{
    int x = cx - static_cast<int>(strlen(text)) * cellWidth * scale / 2;
    int y = cy - cellHeight * scale / 2;
    label(x + 1, y + 1, text, shadow, scale);
    label(x, y, text, colour, scale);
}

// A raised button over a region's inclusive pixels.
void button(const Box& r, const char* text, int face, int scale = 1)
{
    int x1 = r.left + 1, x2 = r.right - 1, y1 = r.top + 1, y2 = r.bottom - 1;
    fillBox(x1, y1, x2, y2, face);
    outline(x1 - 1, y1 - 1, x2 + 1, y2 + 1, black);
    bevel(x1, y1, x2, y2, white, darkGrey);
    bevel(x1 + 1, y1 + 1, x2 - 1, y2 - 1, white, darkGrey);
    centredLabel((x1 + x2 + 1) / 2, (y1 + y2 + 1) / 2, text, white, black, scale);
}

void drawDecoration()
{
    fillBox(0, 0, 639, 349, blue);

    // Title bar: the formula field on the left, the title on its right.
    fillBox(15, 13, 264, 28, black);
    outline(15, 13, 264, 28, lightGrey);
    label(282, 14, "y = f(x)", yellow);
    label(354, 14, "function plotter", lightCyan);
    setColour(lightBlue);
    moveTo(274, 29 - 2);
    lineTo(630, 29 - 2);

    // The plot frame, just outside the blanked area.
    fillBox(10, 30, 499, 340, black);
    bevel(9, 29, 500, 341, darkGrey, white);

    // The right-hand panel with the readout and the buttons.
    fillBox(507, 29, 636, 341, lightGrey);
    bevel(507, 29, 636, 341, white, darkGrey);
    bevel(508, 30, 635, 340, white, darkGrey);
    fillBox(528, 42, 615, 69, black);
    bevel(527, 41, 616, 70, darkGrey, white);
    label(516, 42, "X", blue);
    label(516, 56, "Y", blue);

    int help = 96;
    centredLabel(572, help, "arrows  pan", black, lightGrey);
    centredLabel(572, help + 18, "+ -    zoom", black, lightGrey);
    centredLabel(572, help + 36, "Enter   new", black, lightGrey);
    centredLabel(572, help + 54, "Esc    exit", black, lightGrey);
    setColour(darkGrey);
    moveTo(516, 178);
    lineTo(628, 178);
    centredLabel(572, 200, "mouse at an", darkGrey, lightGrey);
    centredLabel(572, 214, "edge: pan", darkGrey, lightGrey);
    centredLabel(572, 236, "ZOOM", blue, lightGrey);

    button(zoomInRegion, "+", lightBlue, 2);
    button(zoomOutRegion, "-", lightBlue, 2);
    button(newFormulaRegion, "NEW", cyan);
    button(exitRegion, "EXIT", red);
}

bool writeBytes(const char* path, const std::vector<unsigned char>& bytes)
{
    FILE* file = fopen(path, "wb");
    if (file == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

}   // namespace

int main(int argc, char** argv)
{
    setProgramName("makepicture");
    const char* path = argc > 1 ? argv[1] : "function.dat";
    useHeadless(Script{});
    setVideoMode(16);
    drawDecoration();

    static uint8_t pixels[picturePixels];
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureRowWidth; ++x) pixels[y * pictureRowWidth + x] = screenPixel(0, x, y);
    if (!writeBytes(path, encodePicture(pixels))) {
        perror(path);
        remove(path);
        return 1;
    }
    return 0;
}
