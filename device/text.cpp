// text.cpp - text cells, console output and the error console.  Text runs
// on the cell grid of the mode and ignores the view origin; a character
// written past column 80 wraps, a line end on the last row scrolls.
#include "device.h"
#include "screen.h"
#include "glyphs.h"

#include <cstdio>
#include <cstring>

namespace {

// Row by row, each copy free of overlap: under AddressSanitizer a memmove
// is a byte loop, and a formula losing significance at every sample
// scrolls once per sample.
void scrollUp()
{
    const int h = screen.cellHeight, bottom = screen.textRows * h;
    for (int y = 0; y < bottom - h; ++y)
        std::memcpy(&screen.pixels[0][y * screenMaxWidth], &screen.pixels[0][(y + h) * screenMaxWidth], screenMaxWidth);
    std::memset(&screen.pixels[0][(bottom - h) * screenMaxWidth], 0, size_t(h) * screenMaxWidth);
    if (screen.shownPage == 0) markScreenChanged();
}

void newLine()
{
    screen.textColumn = 1;
    if (screen.textRow < screen.textRows) ++screen.textRow;
    else scrollUp();
}

// Paints the whole cell at the text position and advances it: glyph pixels
// in colour, the rest in paper.
void putCell(unsigned char c, int colour, int paper = 0)
{
    if (screen.textColumn > textColumns) newLine();
    const int h = screen.cellHeight;
    const unsigned char* glyph = h == 16 ? glyphs8x16[c] : glyphs8x14[c];
    const int x0 = (screen.textColumn - 1) * 8, y0 = (screen.textRow - 1) * h;
    for (int r = 0; r < h; ++r) {
        uint8_t* row = &screen.pixels[0][(y0 + r) * screenMaxWidth + x0];
        for (int b = 0; b < 8; ++b) row[b] = (glyph[r] & (0x80 >> b)) ? uint8_t(colour) : uint8_t(paper);
    }
    if (screen.shownPage == 0) markChanged({x0, y0, x0 + 7, y0 + h - 1});
    ++screen.textColumn;
}

// Console semantics: CR to column 1, LF to the next line (column 1, as DOS
// text-mode output turns "\n" into "\r\n"), backspace one column left, tab
// to the next multiple of 8, bell silent.
void writeCells(const char* text, int length, int colour)
{
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\r': screen.textColumn = 1; break;
        case '\n': newLine(); break;
        case '\b':
            if (screen.textColumn > 1) --screen.textColumn;
            break;
        case '\a': break;
        case '\t':
            do putCell(' ', colour);
            while ((screen.textColumn - 1) % 8 != 0 && screen.textColumn <= textColumns);
            break;
        default: putCell(c, colour);
        }
    }
    if (screen.shownPage == 0) screen.changed = true;
}

}   // namespace

void setTextPosition(int row, int column)
{
    const int rows = screen.textRows > 0 ? screen.textRows : 25;
    screen.textRow = row < 1 ? 1 : row > rows ? rows : row;
    screen.textColumn = column < 1 ? 1 : column > textColumns ? textColumns : column;
}

void outText(const char* text)
{
    if (!text) return;
    if (!graphicsActive()) {
        std::fputs(text, stdout);
        return;
    }
    writeCells(text, int(std::strlen(text)), textColour);
}

void consoleWrite(const char* text, int length)
{
    if (!text || length <= 0) return;
    if (!graphicsActive()) {
        std::fwrite(text, 1, size_t(length), stdout);
        return;
    }
    writeCells(text, length, consoleColour);
}

// The console's colours swapped, so a marked cell stands out among echoed ones.
void consoleWriteInverted(char c)
{
    if (!graphicsActive()) {
        std::fputc(c, stdout);
        return;
    }
    putCell(static_cast<unsigned char>(c), 0, consoleColour);
    if (screen.shownPage == 0) screen.changed = true;
}

// Two rows above the cell's last, clear of the boxes that frame a line.
void consoleWriteCaret(char c)
{
    if (!graphicsActive()) {
        std::fputc(c, stdout);
        return;
    }
    putCell(static_cast<unsigned char>(c), consoleColour);
    const int h = screen.cellHeight, x0 = (screen.textColumn - 2) * 8, y0 = (screen.textRow - 1) * h;
    for (int r = h - 3; r < h - 1; ++r)
        std::memset(&screen.pixels[0][(y0 + r) * screenMaxWidth + x0], consoleColour, 8);
    if (screen.shownPage == 0) screen.changed = true;
}

void errorConsoleWrite(const char* text)
{
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
    if (graphicsActive()) writeCells(text, int(std::strlen(text)), consoleColour);
}
