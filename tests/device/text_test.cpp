// Text cells: glyphs, colours, the console's line ends and scrolling.
#include "device.h"
#include "glyphs.h"
#include "headless.h"
#include "screen.h"
#include "pngpaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

namespace {

struct TextTest : ::testing::Test {
    void SetUp() override
    {
        resetDeviceState();
        useHeadless(Script{});
        setVideoMode(18);
    }
    // The cell at (row, column) shows character c in colour `colour` on black.
    static bool cellShows(int row, int column, unsigned char c, int colour)
    {
        const int h = screen.cellHeight;
        const unsigned char* g = h == 16 ? glyphs8x16[c] : glyphs8x14[c];
        for (int r = 0; r < h; ++r)
            for (int b = 0; b < 8; ++b) {
                const int want = (g[r] & (0x80 >> b)) ? colour : 0;
                if (screenPixel(0, (column - 1) * 8 + b, (row - 1) * h + r) != want) return false;
            }
        return true;
    }
};

TEST(Glyphs, AsciiHasTheVgaShapes)
{
    for (int c = 33; c <= 127; ++c) {   // 127 too: the house, which the formula line takes
        bool any16 = false, any14 = false;
        for (int r = 0; r < 16; ++r) any16 |= glyphs8x16[c][r] != 0;
        for (int r = 0; r < 14; ++r) any14 |= glyphs8x14[c][r] != 0;
        EXPECT_TRUE(any16 && any14) << c;
    }
    for (int r = 0; r < 16; ++r) EXPECT_EQ(glyphs8x16[int(' ')][r], 0);
    // The VGA 'A' of the 8x16 font: a peak on row 2, a bar across row 8.
    EXPECT_EQ(glyphs8x16[int('A')][2], 0x10);
    EXPECT_EQ(glyphs8x16[int('A')][7], 0xFE);
    EXPECT_EQ(glyphs8x16[127][4], 0x10);   // the house's roof, its floor on row 10
    EXPECT_EQ(glyphs8x16[127][10], 0xFE);
    EXPECT_EQ(glyphs8x16[0x81][0], 0x00);   // code page 437: u with diaeresis
    EXPECT_NE(glyphs8x16[0x81][2] | glyphs8x16[0x81][3], 0);
}

TEST_F(TextTest, EveryCharacterPaintsItsWholeCell)
{
    setColour(3);
    floodFill(0, 0, 99);   // whole screen cyan
    setTextPosition(4, 67);
    outText("X ");
    EXPECT_TRUE(cellShows(4, 67, 'X', 15));
    EXPECT_TRUE(cellShows(4, 68, ' ', 15));   // a space blanks its cell
    EXPECT_EQ(screenPixel(0, 66 * 8 - 1, 3 * 16), 3);
    EXPECT_EQ(screenPixel(0, 68 * 8, 3 * 16), 3);
    EXPECT_EQ(screen.textColumn, 69);
    EXPECT_EQ(screen.colour, 3);   // outText ignores and keeps the drawing colour
}

TEST_F(TextTest, ConsoleOutputUsesTheConsoleColourAndItsLineEnds)
{
    setTextPosition(29, 3);
    consolePrintf("y=%s", "1");
    EXPECT_TRUE(cellShows(29, 3, 'y', consoleColour));
    EXPECT_TRUE(cellShows(29, 5, '1', consoleColour));
    consoleWrite("ab\rc", 4);
    EXPECT_TRUE(cellShows(29, 1, 'c', consoleColour));
    EXPECT_TRUE(cellShows(29, 7, 'b', consoleColour));
    consoleWrite("\nd", 2);
    EXPECT_TRUE(cellShows(30, 1, 'd', consoleColour));
    consoleWrite("\bz", 2);
    EXPECT_TRUE(cellShows(30, 1, 'z', consoleColour));
}

// The inverted cell is the console cell with its two colours swapped, over
// whatever the cell held, and a control code is only a glyph there.
TEST_F(TextTest, InvertedConsoleCellSwapsTheConsoleColours)
{
    setColour(3);
    floodFill(0, 0, 99);
    setTextPosition(29, 79);
    consoleWriteInverted('k');
    consoleWriteInverted('\n');
    consoleWriteInverted('q');   // past column 80: wraps as console output
    const int h = screen.cellHeight;
    for (const auto& [row, column, c] : {std::tuple{29, 79, 'k'}, {29, 80, '\n'}, {30, 1, 'q'}}) {
        SCOPED_TRACE(column);
        const unsigned char* g = glyphs8x16[static_cast<unsigned char>(c)];
        for (int r = 0; r < h; ++r)
            for (int b = 0; b < 8; ++b)
                ASSERT_EQ(screenPixel(0, (column - 1) * 8 + b, (row - 1) * h + r),
                          (g[r] & (0x80 >> b)) ? 0 : consoleColour);
    }
    EXPECT_EQ(screen.textRow, 30);
    EXPECT_EQ(screen.textColumn, 2);
    EXPECT_EQ(screenPixel(0, 8, 29 * h), 3);   // the next cell is untouched

    setVideoMode(-1);
    testing::internal::CaptureStdout();
    consoleWriteInverted('z');
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "z");
}

TEST_F(TextTest, TextWrapsAtTheRightAndScrollsAtTheBottom)
{
    setTextPosition(30, 80);
    consoleWrite("A", 1);   // the last cell: no scroll yet
    EXPECT_TRUE(cellShows(30, 80, 'A', consoleColour));
    setTextPosition(1, 1);
    outText("T");
    setTextPosition(30, 80);
    consoleWrite("AB", 2);   // B wraps onto a new bottom line
    EXPECT_TRUE(cellShows(29, 80, 'A', consoleColour));
    EXPECT_TRUE(cellShows(30, 1, 'B', consoleColour));
    EXPECT_FALSE(cellShows(1, 1, 'T', 15));   // row 1 went off the top
    consoleWrite("\r\nAbnormal", 10);
    EXPECT_TRUE(cellShows(30, 1, 'A', consoleColour));
    EXPECT_TRUE(cellShows(29, 1, 'B', consoleColour));
    EXPECT_EQ(screen.textRow, 30);
}

TEST_F(TextTest, PositionsAreClampedToTheGrid)
{
    setVideoMode(16);
    setTextPosition(40, 100);
    EXPECT_EQ(screen.textRow, 25);
    EXPECT_EQ(screen.textColumn, 80);
    setTextPosition(2, 3);
    outText("x");
    EXPECT_TRUE(cellShows(2, 3, 'x', 15));
    setTextPosition(0, 0);
    EXPECT_EQ(screen.textRow, 1);
}

TEST_F(TextTest, ErrorConsoleLandsOnTheScreenInGraphicsMode)
{
    setTextPosition(10, 1);
    testing::internal::CaptureStderr();
    errorConsoleWrite("sin: TLOSS error\r\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "sin: TLOSS error\r\n");
    EXPECT_TRUE(cellShows(10, 1, 's', consoleColour));
    EXPECT_EQ(screen.textRow, 11);
    EXPECT_EQ(screen.textColumn, 1);
}

TEST_F(TextTest, TextModeWritesToTheStandardStreams)
{
    setVideoMode(-1);
    testing::internal::CaptureStdout();
    consolePrintf("%d%s", 42, "\n");
    outText("hi");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42\nhi");
    testing::internal::CaptureStderr();
    errorConsoleWrite("e");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "e");
}

TEST_F(TextTest, LongConsoleTextIsNotCut)
{
    const std::string line(700, 'q');
    setTextPosition(1, 1);
    consolePrintf("%s!", line.c_str());
    // 701 characters from (1,1): the last at row 9, column 61.
    EXPECT_TRUE(cellShows(9, 61, '!', consoleColour));
}

}   // namespace
