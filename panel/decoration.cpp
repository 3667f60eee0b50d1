// decoration.cpp - the bevels and the panel screen, drawn once at start-up.
#include "panel.h"

#include "device.h"

namespace {

void line(int x1, int y1, int x2, int y2)
{
    moveTo(x1, y1);
    lineTo(x2, y2);
}

// Eight lines: the top-left four in one colour, then the bottom-right four,
// so the corners where the colours meet end in the second colour.
void drawBevel(int x1, int y1, int x2, int y2, int first, int second)
{
    setColour(first);
    line(x1, y1, x2, y1);
    line(x1, y1, x1, y2);
    line(x1 + 1, y1 + 1, x2 - 1, y1 + 1);
    line(x1 + 1, y1 + 1, x1 + 1, y2 - 1);
    setColour(second);
    line(x2, y1, x2, y2);
    line(x2 - 1, y1 + 1, x2 - 1, y2 - 1);
    line(x1, y2, x2, y2);
    line(x1 + 1, y2 - 1, x2 - 1, y2 - 1);
}

// An outline in one colour, then a fill in that colour from a seed up to
// the outline (or whatever else has the colour).
void outlineAndFill(int colour, const Box& outline, int seedX, int seedY)
{
    setColour(colour);
    rectangleOutline(outline.left, outline.top, outline.right, outline.bottom);
    floodFill(seedX, seedY, colour);
}

struct TextLabel {
    int row, column;
    const char* text;
};
constexpr TextLabel labels[] = {
    {29, 68, "E X I T"},
    {27, 69, "N E W"},
    {4, 65, "X"},
    {5, 65, "Y"},
};

// Seeds for the grey repaint inside the temporary border; the first one that
// misses a glyph pixel does the work, so the rest are a safety net.
struct Point {
    int x, y;
};
// The formula line's box: at the limit 60 wider, so that the line, 60
// characters and the caret, lies inside it (see panelEntryLine).
constexpr Box formulaBox = FORMULA_LIMIT > 30 ? Box{4, 446, 515, 463} : Box{10, 446, 500, 463};

constexpr Point panelSeeds[] = {{512, 52}, {517, 60}, {525, 447}, {525, 431}, {535, 454}};

}   // namespace

void drawRaisedBevel(int x1, int y1, int x2, int y2) { drawBevel(x1, y1, x2, y2, 15, 0); }

void drawSunkenBevel(int x1, int y1, int x2, int y2) { drawBevel(x1, y1, x2, y2, 0, 15); }

void drawPanelScreen()
{
    outlineAndFill(3, {20, 20, 490, 430}, 12, 12);
    outlineAndFill(7, {10, 10, 500, 440}, 1, 1);

    // A temporary white border keeps the grey repaint below inside the right
    // panel; the label cells are black until that repaint.
    setColour(15);
    rectangleOutline(507, 0, 639, 489);
    for (const TextLabel& label : labels) {
        setTextPosition(label.row, label.column);
        outText(label.text);
    }
    setColour(7);
    for (const Point& seed : panelSeeds) floodFill(seed.x, seed.y, 15);
    rectangleOutline(507, 0, 639, 489);

    setColour(0);
    floodFill(32, 32, 3);
    drawSunkenBevel(10, 10, 500, 440);
    drawRaisedBevel(520, 444, 610, 464);
    drawRaisedBevel(520, 412, 610, 432);

    outlineAndFill(0, formulaBox, formulaBox.left + 1, formulaBox.top + 1);
    outlineAndFill(0, {527, 48, 614, 78}, 529, 50);
    drawSunkenBevel(550, 220, 580, 370);
}
