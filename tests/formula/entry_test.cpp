// The entry line driven by the headless backend: what is stored, what the
// screen shows, and the blanking of each program.
#include "formula.h"
#include "device.h"
#include "glyphs.h"
#include "headless.h"
#include "screen.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int referenceRow = 10;   // expected text is drawn here to compare cells
// The panel's line at this limit: "y=" from column P, its characters from F.
const int P = panelEntryLine.blankColumn, F = panelEntryLine.firstColumn;
std::string hashes(int n) { return std::string(size_t(n), '#'); }

class EntryLine : public ::testing::Test {
protected:
    void SetUp() override   // as in a fresh process: no line before, no history
    {
        formulaText[0] = '\0';
        clearFormulaHistory();
    }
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

    // Types the script, which has no Enter, and leaves the line mid-edit.
    static void typeUnfinished(const Script& script)
    {
        useHeadless(script);
        setVideoMode(18);
        EXPECT_THROW(readFormulaLine(), HeadlessScriptEnd);
    }

    // Enters each line with Enter, so the history holds them.
    static void enterLines(const std::vector<std::string>& lines)
    {
        Script s;
        for (const std::string& l : lines) s.type(l.c_str()).key(keyEnter);
        useHeadless(s);
        setVideoMode(18);
        for (size_t i = 0; i < lines.size(); ++i) readFormulaLine();
    }

    static Script ups(Script s, int count)
    {
        while (count-- > 0) s.extended(scanUp);
        return s;
    }

    // Whether the cell at (row, column) shows ch exactly: glyph pixels in
    // ink, the rest in paper.
    static bool cellIs(int row, int column, char ch, int ink, int paper)
    {
        const unsigned char* g = glyphs8x16[static_cast<unsigned char>(ch)];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (screenPixel(0, (column - 1) * 8 + x, (row - 1) * 16 + y) != ((g[y] & (0x80 >> x)) ? ink : paper))
                    return false;
        return true;
    }

    // Whether the cell at (row, column) is the caret's: blank, its two rows
    // above the last one in the console's colour.
    static bool caretAt(int row, int column)
    {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (screenPixel(0, (column - 1) * 8 + x, (row - 1) * 16 + y) !=
                    (y == 13 || y == 14 ? consoleColour : 0))
                    return false;
        return true;
    }

    static std::string rowText(int row, int fromColumn, int toColumn)
    {
        std::string s;
        for (int c = fromColumn; c <= toColumn; ++c) {
            char shown = '?';
            for (char ch :
                 std::string(" #y=0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ()+-*/^.;,\x7f"))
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
    EXPECT_EQ(rowText(29, 1, F + 7), hashes(P - 1) + "y=Sin(X)  ");
    EXPECT_EQ(rowText(29, F + 28, F + 30), " ##");   // the blanking stops after 29 cells
}

// The prompt after a long line blanks every cell that line wrote, and no
// more than the first prompt after a short one.
TEST_F(EntryLine, PanelPromptBlanksEveryCellOfTheLineBefore)
{
    struct Case {
        int length;
        int blankTo;
    };
    // The caret's cell after a line is blanked as well.
    for (const Case c : {Case{60, F + 60}, Case{29, F + 29}, Case{12, F + 28}}) {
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
                  hashes(P - 1) + "y=x^2" + std::string(size_t(c.blankTo - (P + 4)), ' ') + hashes(80 - c.blankTo));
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
    EXPECT_EQ(rowText(29, F, F + 2), "ac ");
    EXPECT_EQ(
        typeLine(
            Script().type("abc").key(keyBackspace).key(keyBackspace).key(keyBackspace).key(keyBackspace).key(keyEnter)),
        "");
    EXPECT_EQ(rowText(29, P, P + 5), "y=    ");
}

// Control codes and extended keys type nothing; 127..255, characters the
// line cannot take, are kept in it for the scanner to refuse.
TEST_F(EntryLine, ControlCodesTypeNothing)
{
    Script s;
    s.type("1");
    for (int code = 1; code < 32; ++code)
        if (code != keyBackspace && code != keyEnter) s.key(code);
    s.key(127).key(128).key(227).key(255);
    s.extended(scanUp).extended(scanLeft).extended(scanRight).extended(scanDown).extended(scanF1).key(keyEnter);
    EXPECT_EQ(typeLine(s), "1\x7f\x80\xe3\xff");
    EXPECT_EQ(rowText(29, F, F + 1), "1\x7f");   // 127 shows the house; not marked
}

TEST_F(EntryLine, TheLimitStopsTakingKeysUntilBackspace)
{
    const std::string sixty(60, '7');
    EXPECT_EQ(typeLine(Script().type((sixty + "89").c_str()).key(keyEnter)), sixty);
    EXPECT_EQ(typeLine(Script().type((sixty + "8").c_str()).key(keyBackspace).type("9").key(keyEnter)),
              sixty.substr(0, 59) + "9");
    EXPECT_TRUE(cellShows(29, F + 59, '9'));
}

// A refused line stays as typed, the insertion point on its first
// character at fault, its reason in the plot area until the next key,
// which puts back what the reason covered.
TEST_F(EntryLine, ARefusedLineStaysWithItsReasonUntilAKey)
{
    const Script refused = Script().type("X+Y").key(keyEnter);
    auto start = [](const Script& keys) {
        useHeadless(keys);
        setVideoMode(18);
        setTextPosition(panelEntryLine.reasonRow, 1);
        outText(hashes(80).c_str());
    };
    start(refused);
    EXPECT_THROW(scanFormula(), HeadlessScriptEnd);
    EXPECT_EQ(rowText(panelEntryLine.reasonRow, 1, 28), hashes(4) + "two variables, x and y" + "##");
    EXPECT_EQ(rowText(29, P, F + 1), "y=X+");
    EXPECT_TRUE(cellIs(29, F + 2, 'Y', 0, consoleColour));   // the point on the second variable

    start(Script(refused).extended(scanDelete).type("1").key(keyEnter));
    scanFormula();
    EXPECT_STREQ(formulaText, "x+1");
    EXPECT_EQ(tokenList.lastIndex, 2);
    EXPECT_EQ(rowText(panelEntryLine.reasonRow, 1, 80), hashes(80));
    EXPECT_EQ(rowText(29, P, F + 3), "y=X+1 ");
}

struct KeysCase {
    const char* what;
    Script keys;   // without the Enter
    std::string line;
};

TEST_F(EntryLine, EditingKeysActAtTheInsertionPoint)
{
    const std::string full(size_t(formulaLimit), '7');
    const KeysCase cases[] = {
        {"Left, then insert", Script().type("ac").extended(scanLeft).type("b"), "abc"},
        {"Left stops at the start",
         Script().type("ab").extended(scanLeft).extended(scanLeft).extended(scanLeft).type("x"), "xab"},
        {"Right stops at the end", Script().type("ab").extended(scanRight).type("c"), "abc"},
        {"Right after Left", Script().type("ac").extended(scanLeft).extended(scanLeft).extended(scanRight).type("b"),
         "abc"},
        {"Home", Script().type("bc").extended(scanHome).type("a"), "abc"},
        {"End after Home", Script().type("ab").extended(scanHome).extended(scanEnd).type("c"), "abc"},
        {"Delete in the middle", Script().type("abc").extended(scanLeft).extended(scanLeft).extended(scanDelete), "ac"},
        {"Delete at the start", Script().type("abc").extended(scanHome).extended(scanDelete).extended(scanDelete), "c"},
        {"Delete at the end", Script().type("abc").extended(scanDelete), "abc"},
        {"Backspace in the middle", Script().type("abc").extended(scanLeft).key(keyBackspace), "ac"},
        {"Backspace at the start", Script().type("abc").extended(scanHome).key(keyBackspace), "abc"},
        {"mended in two places",
         Script()
             .type("sn(x+)")
             .extended(scanHome)
             .extended(scanRight)
             .type("i")
             .extended(scanEnd)
             .extended(scanLeft)
             .type("1"),
         "sin(x+1)"},
        {"full: not taken in the middle", Script().type(full.c_str()).extended(scanHome).type("8"), full},
        {"full: Delete makes room for one",
         Script().type(full.c_str()).extended(scanHome).extended(scanDelete).type("89"), "8" + full.substr(1)},
        {"other extended keys type nothing",
         Script()
             .type("1")
             .extended(scanUp)
             .extended(scanDown)
             .extended(scanF1)
             .extended(scanF1 + 9)
             .extended(scanF11)
             .extended(scanF12)
             .extended(scanPageUp)
             .extended(scanPageDown)
             .extended(scanInsert)
             .extended(scanShiftTab)
             .type("2"),
         "12"},
        {"scan codes equal to Backspace, Enter, a letter",
         Script().type("ab").extended(keyBackspace).extended(keyEnter).extended('x').type("c"), "abc"},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(typeLine(Script(c.keys).key(keyEnter)), c.line);
        // What the program writes next lands after the line, never on it.
        EXPECT_EQ(screen.textRow, 29);
        EXPECT_GE(screen.textColumn, F + int(c.line.size()));
        // Ended, the line shows plainly, with the cells it left blank.
        EXPECT_EQ(rowText(29, F, F + 1 + int(c.line.size())), c.line + "  ");
    }
}

// History {"1", "x+y", "sqr(x)/2"}, newest last.
TEST_F(EntryLine, UpAndDownStepThroughTheLinesTypedBefore)
{
    const KeysCase cases[] = {
        {"Up: the newest", ups(Script(), 1), "sqr(x)/2"},
        {"Up twice", ups(Script(), 2), "x+y"},
        {"Up to the oldest", ups(Script(), 3), "1"},
        {"Up stops at the oldest", ups(Script(), 5), "1"},
        {"Down one newer", ups(Script(), 3).extended(scanDown), "x+y"},
        {"Down past the newest: the line being typed",
         ups(Script().type("si"), 2).extended(scanDown).extended(scanDown), "si"},
        {"Down at the line being typed does nothing",
         ups(Script().type("si"), 1).extended(scanDown).extended(scanDown).extended(scanDown), "si"},
        {"the line being typed comes back with the point at its end",
         ups(Script().type("ab").extended(scanLeft), 1).extended(scanDown).type("c"), "abc"},
        {"a recalled line has the point at its end", ups(Script(), 2).key(keyBackspace).type("2"), "x+2"},
        {"an edit lasts until the next step", ups(Script(), 1).key(keyBackspace).extended(scanUp).extended(scanDown),
         "sqr(x)/2"},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.what);
        clearFormulaHistory();
        enterLines({"1", "x+y", "sqr(x)/2"});
        EXPECT_EQ(typeLine(Script(c.keys).key(keyEnter)), c.line);
        EXPECT_EQ(rowText(29, F, F + 9), c.line + std::string(10 - c.line.size(), ' '));   // no tail of a longer line
    }
}

TEST_F(EntryLine, TheHistoryKeepsFiftyLinesWithoutEmptiesOrRepeats)
{
    std::vector<std::string> fifty, fiftyOne;
    for (int i = 0; i < 51; ++i) (i < 50 ? fifty : fiftyOne).push_back(std::to_string(i));
    fiftyOne.insert(fiftyOne.begin(), fifty.begin(), fifty.end());
    struct Case {
        std::vector<std::string> lines;
        int ups;
        std::string line;
    };
    const Case cases[] = {
        {fifty, 50, "0"},
        {fiftyOne, 1, "50"},
        {fiftyOne, 50, "1"},
        {fiftyOne, 51, "1"},   // the oldest dropped
        {{"a", "", "a", "b", "b", ""}, 1, "b"},
        {{"a", "", "a", "b", "b", ""}, 2, "a"},
        {{"a", "", "a", "b", "b", ""}, 3, "a"},   // two kept
        {{"a", "b", "a"}, 3, "a"},                // not the newest: kept
        {{"x", "X"}, 2, "x"},                     // as typed, case and all
        {{}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines.size() << " lines, " << c.ups << " up");
        clearFormulaHistory();
        enterLines(c.lines);
        EXPECT_EQ(typeLine(ups(Script(), c.ups).key(keyEnter)), c.line);
    }
    {
        SCOPED_TRACE("cleared");
        enterLines({"a"});
        clearFormulaHistory();
        EXPECT_EQ(typeLine(ups(Script(), 1).key(keyEnter)), "");
    }
}

// The scanner folds formulaText to lower case; the history keeps the line
// as typed, and a rejected line comes back with one key to be mended.
TEST_F(EntryLine, ARejectedLineComesBackAsTyped)
{
    useHeadless(Script()
                    .type("Sin(X+Y")
                    .key(keyEnter)
                    .extended(scanUp)
                    .key(keyBackspace)
                    .key(keyBackspace)
                    .type(")")
                    .key(keyEnter));
    setVideoMode(18);
    scanFormula();
    EXPECT_STREQ(formulaText, "sin(x)");
    EXPECT_EQ(tokenList.lastIndex, 3);
    EXPECT_EQ(rowText(29, P, P + 9), "y=Sin(X)  ");

    // Accepted and rejected lines alike are kept: Up twice is the rejected one.
    typeUnfinished(ups(Script(), 2));
    EXPECT_EQ(rowText(29, P, P + 8), "y=Sin(X+Y");
    EXPECT_TRUE(caretAt(29, F + 7));
    typeUnfinished(ups(Script(), 1));
    EXPECT_EQ(rowText(29, P, P + 7), "y=Sin(X)");
    EXPECT_TRUE(caretAt(29, F + 6));
    EXPECT_EQ(rowText(29, F + 7, F + 9), "   ");
}

// Inside the line the cell under the insertion point shows its character
// in the console's colours swapped, at its end the caret underlines the
// empty cell; every other cell as plain typing draws it, the cells a
// deletion vacated blank.
TEST_F(EntryLine, TheCellUnderTheInsertionPointIsInverted)
{
    struct Case {
        const char* what;
        Script keys;
        std::string line;
        int point;
    };
    const Script abcd = Script().type("abcd");
    const Case cases[] = {
        {"Left twice", Script(abcd).extended(scanLeft).extended(scanLeft), "abcd", 2},
        {"Home", Script(abcd).extended(scanHome), "abcd", 0},
        {"End: the caret after the line", Script(abcd).extended(scanLeft).extended(scanEnd), "abcd", 4},
        {"the empty prompt: the caret", Script(), "", 0},
        {"Delete in the middle", Script(abcd).extended(scanLeft).extended(scanLeft).extended(scanDelete), "abd", 2},
        {"Delete of the last", Script(abcd).extended(scanLeft).extended(scanDelete), "abc", 3},
        {"Backspace in the middle", Script(abcd).extended(scanLeft).extended(scanLeft).key(keyBackspace), "acd", 1},
        {"insertion in the middle", Script(abcd).extended(scanLeft).extended(scanLeft).type("x"), "abxcd", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeUnfinished(c.keys);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const int n = int(c.line.size());
            if (i == c.point && i < n) EXPECT_TRUE(cellIs(29, F + i, c.line[size_t(i)], 0, consoleColour));
            else if (i == c.point) EXPECT_TRUE(caretAt(29, F + i));
            else EXPECT_TRUE(cellIs(29, F + i, i < n ? c.line[size_t(i)] : ' ', consoleColour, 0));
        }
    }
}

// Back at the end, or ended by Enter, an edited line leaves the screen and
// the text position exactly as typing it plainly does.
TEST_F(EntryLine, AnEditedLineEndsAsPlainTypingLeavesIt)
{
    struct Case {
        const char* what;
        Script keys;
        const char* plain;
        const EntryLineProfile* profile;
    };
    const Case cases[] = {
        {"Home, End", Script().type("abcd").extended(scanLeft).extended(scanHome).extended(scanEnd), "abcd",
         &panelEntryLine},
        {"Enter inside the line", Script().type("abcd").extended(scanLeft).extended(scanLeft), "abcd", &panelEntryLine},
        {"insertion", Script().type("abd").extended(scanLeft).type("c"), "abcd", &panelEntryLine},
        {"Up and Down, no history", Script().type("abcd").extended(scanUp).extended(scanDown), "abcd", &panelEntryLine},
        {"picture field", Script().type("x^2").extended(scanLeft).extended(scanLeft).extended(scanRight), "x^2",
         &pictureEntryLine},
    };
    static uint8_t expected[sizeof screen.pixels[0]];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeLine(Script().type(c.plain).key(keyEnter), *c.profile);
        std::memcpy(expected, screen.pixels[0], sizeof expected);
        const int row = screen.textRow, column = screen.textColumn;
        formulaText[0] = '\0';
        clearFormulaHistory();
        EXPECT_EQ(typeLine(Script(c.keys).key(keyEnter), *c.profile), c.plain);
        EXPECT_EQ(std::memcmp(expected, screen.pixels[0], sizeof expected), 0);
        EXPECT_EQ(screen.textRow, row);
        EXPECT_EQ(screen.textColumn, column);
    }
}

}   // namespace
