// The formula line inside its box, built for both panel editions: a full
// line and the caret after it, and a refused line's reason over the plot,
// gone at the next key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device.h"
#include "formula.h"
#define FRESHRUN_PANEL
#include "freshrun.h"
#include "headless.h"
#include "panel.h"
#include "pngpaths.h"
#include "screen.h"

namespace {

int pixel(int x, int y) { return screenPixel(0, x, y); }

// The box: the black run through the middle of its top row, 446.
struct Span {
    int left, right;
};
Span boxSpan()
{
    Span r{300, 300};
    while (r.left > 0 && pixel(r.left - 1, 446) == 0) --r.left;
    while (r.right < 639 && pixel(r.right + 1, 446) == 0) ++r.right;
    return r;
}

// Each edition's start-up screen against its golden (the package test's
// reference too): startup.png for the 60-character line, startup30.png
// for the 30.
TEST(LineBox, StartUpMatchesTheEditionsGolden)
{
    const std::string golden = std::string(PANEL_GOLDEN_DIR) + (formulaLimit == 60 ? "/startup.png" : "/startup30.png");
    runHeadless(freshPanelMain, Script());
    int width = 0, height = 0;
    std::vector<uint32_t> expected;
    ASSERT_TRUE(readPng(golden.c_str(), width, height, expected)) << golden;
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) differing += paletteRgb[pixel(x, y)] != expected[size_t(y) * 640 + x];
    EXPECT_EQ(differing, 0) << golden;
}

TEST(LineBox, AFullLineAndItsCaretLieInsideTheBox)
{
    const std::string full(size_t(formulaLimit), 'W');
    runHeadless(freshPanelMain, Script().type(full.c_str()));
    const Span box = boxSpan();
    EXPECT_LT(box.right, 518);   // clear of EXIT
    // From "y=" to the caret's cell after the last character, all inside.
    const int from = (panelEntryLine.blankColumn - 1) * 8;
    const int caretX = (panelEntryLine.firstColumn - 1 + formulaLimit) * 8;
    EXPECT_GT(from, box.left);
    EXPECT_LT(caretX + 7, box.right);
    for (int x = caretX; x < caretX + 8; ++x) {
        EXPECT_EQ(pixel(x, 28 * 16 + 13), 7) << x;
        EXPECT_EQ(pixel(x, 28 * 16 + 12), 0) << x;
    }
    EXPECT_NE(pixel(caretX - 8, 28 * 16 + 8), 0);   // the last W
}

TEST(LineBox, TheEmptyPromptShowsTheCaret)
{
    runHeadless(freshPanelMain, Script());
    const int caretX = (panelEntryLine.firstColumn - 1) * 8;
    for (int x = caretX; x < caretX + 8; ++x) EXPECT_EQ(pixel(x, 28 * 16 + 14), 7) << x;
}

// The reason stands on the plot until the next key, which puts back what
// it covered, pixel for pixel.
TEST(LineBox, ARefusedLinesReasonGoesAtTheNextKey)
{
    static uint8_t before[640 * 480];
    runHeadless(freshPanelMain, Script().type("sin x"));
    for (int i = 0; i < 640 * 480; ++i) before[i] = uint8_t(pixel(i % 640, i / 640));
    runHeadless(freshPanelMain, Script().type("sin x+").key(keyEnter));
    int changed = 0;
    for (int i = 0; i < 640 * 480; ++i) changed += before[i] != pixel(i % 640, i / 640) && i / 640 < 440;
    EXPECT_GT(changed, 0);   // "+ without its operand" over the plot
    runHeadless(freshPanelMain, Script().type("sin x+").key(keyEnter).extended(scanDelete));
    for (int i = 0; i < 640 * 480; ++i)
        ASSERT_EQ(before[i], pixel(i % 640, i / 640)) << "pixel " << i % 640 << ", " << i / 640;
}

}   // namespace
