// The entry line driven by the headless backend: what is stored, what the
// screen shows, and the blanking of each program.
#include "formula.h"
#include "device.h"
#include "headless.h"
#include "screen.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int referenceRow = 10;   // expected text is drawn here to compare cells

class EntryLine : public ::testing::Test {
protected:
    void SetUp() override { formulaText[0] = '\0'; }   // as in a fresh process: no line before
    void TearDown() override { setEntryLine(panelEntryLine); }

    // Types the script on a fresh 640x480 screen whose line is first filled
    // with '#', so blanking and echo both show.
    std::string typeLine(Script script, const EntryLineProfile& profile = panelEntryLine)
    {
        useHeadless(script);
        setVideoMode(18);
        setTextPosition(profile.row, 1);
        outText(std::string(40, '#').c_str());
        setEntryLine(profile);
        readFormulaLine();
        return formulaText;
    }

    // Whether the cell at (row, column) shows character ch (lit pixels
    // compared, colours aside).
    static bool cellShows(int row, int column, char ch)
    {
        setTextPosition(referenceRow, column);
        const char text[2] = {ch, '\0'};
        outText(text);
        const int h = screen.cellHeight, x0 = (column - 1) * 8;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 8; ++x)
                if ((screenPixel(0, x0 + x, (row - 1) * h + y) != 0) !=
                    (screenPixel(0, x0 + x, (referenceRow - 1) * h + y) != 0))
                    return false;
        return true;
    }

    static std::string rowText(int row, int fromColumn, int toColumn)
    {
        std::string s;
        for (int c = fromColumn; c <= toColumn; ++c) {
            char shown = '?';
            for (char ch :
                 std::string(" #y=0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ()+-*/^.;\x7f"))
                if (cellShows(row, c, ch)) {
                    shown = ch;
                    break;
                }
            s += shown;
        }
        return s;
    }
};

TEST_F(EntryLine, PanelPromptAndEchoKeepTheCaseTyped)
{
    EXPECT_EQ(typeLine(Script().type("Sin(X)").key(keyEnter)), "Sin(X)");
    EXPECT_EQ(rowText(29, 1, 12), "##y=Sin(X)  ");
    EXPECT_EQ(rowText(29, 33, 35), " ##");   // the blanking stops at column 33
}

// The prompt after a long line blanks every cell that line wrote, and no
// more than the first prompt after a short one.
TEST_F(EntryLine, PanelPromptBlanksEveryCellOfTheLineBefore)
{
    struct Case {
        int length;
        int blankTo;
    };
    for (const Case c : {Case{60, 64}, Case{29, 33}, Case{12, 33}}) {
        SCOPED_TRACE(c.length);
        formulaText[0] = '\0';
        useHeadless(Script().type(std::string(size_t(c.length), 'x').c_str()).key(13).type("x^2").key(13));
        setVideoMode(18);
        setTextPosition(29, 1);
        outText(std::string(80, '#').c_str());
        readFormulaLine();
        readFormulaLine();
        EXPECT_STREQ(formulaText, "x^2");
        EXPECT_EQ(rowText(29, 1, 80),
                  "##y=x^2" + std::string(size_t(c.blankTo - 7), ' ') + std::string(size_t(80 - c.blankTo), '#'));
    }
}

TEST_F(EntryLine, PictureBlanksItsFieldAndEchoesFromColumnThree)
{
    EXPECT_EQ(typeLine(Script().type("x^2").key(keyEnter), pictureEntryLine), "x^2");
    EXPECT_EQ(rowText(2, 1, 7), "##x^2  ");
    EXPECT_EQ(rowText(2, 33, 35), " ##");
}

TEST_F(EntryLine, EmptyLineAndBackspaceAtTheStart)
{
    EXPECT_EQ(typeLine(Script().key(keyEnter)), "");
    EXPECT_EQ(
        typeLine(Script().key(keyBackspace).key(keyBackspace).type("ab").key(keyBackspace).type("c").key(keyEnter)),
        "ac");
    EXPECT_EQ(rowText(29, 5, 7), "ac ");
    EXPECT_EQ(
        typeLine(
            Script().type("abc").key(keyBackspace).key(keyBackspace).key(keyBackspace).key(keyBackspace).key(keyEnter)),
        "");
    EXPECT_EQ(rowText(29, 3, 8), "y=    ");
}

TEST_F(EntryLine, OnlyPrintableCodesAreTaken)
{
    Script s;
    s.type("1");
    for (int code = 1; code < 32; ++code)
        if (code != keyBackspace && code != keyEnter) s.key(code);
    for (int code = 128; code < 256; ++code) s.key(code);
    s.key(127).extended(scanUp).extended(scanLeft).extended(scanRight).extended(scanDown).extended(scanF1).key(
        keyEnter);
    EXPECT_EQ(typeLine(s), "1\x7fHKMP;");
    EXPECT_EQ(rowText(29, 7, 11), "HKMP;");   // code 127 has no glyph to compare
}

TEST_F(EntryLine, TheLimitStopsTakingKeysUntilBackspace)
{
    const std::string sixty(60, '7');
    EXPECT_EQ(typeLine(Script().type((sixty + "89").c_str()).key(keyEnter)), sixty);
    EXPECT_EQ(typeLine(Script().type((sixty + "8").c_str()).key(keyBackspace).type("9").key(keyEnter)),
              sixty.substr(0, 59) + "9");
    EXPECT_TRUE(cellShows(29, 5 + 59, '9'));
}

TEST_F(EntryLine, ScanFormulaAsksAgainUntilALineIsAccepted)
{
    useHeadless(Script().type("x+y").key(keyEnter).type("(x").key(keyEnter).type("2*X").key(keyEnter));
    setVideoMode(18);
    scanFormula();
    EXPECT_STREQ(formulaText, "2*x");
    EXPECT_EQ(tokenList.lastIndex, 2);
    EXPECT_EQ(rowText(29, 3, 8), "y=2*X ");   // each attempt blanks the line again
}

}   // namespace
