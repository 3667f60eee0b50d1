// The engine built with the limit of 30: text, token list and evaluation.
#include "device.h"
#include "formula.h"
#include "headless.h"
#include "screen.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

TEST(Limit30, TheListHoldsThirtyTokens)
{
    ASSERT_EQ(formulaLimit, 30);
    static_assert(sizeof tokenList.codes == 90 && sizeof tokenList.values == 90 * sizeof(double));
    std::string line = "-1";
    while (line.size() < 30) line += "+1";                 // 30 one-character tokens
    ASSERT_TRUE(scanFormulaText((line + "+x").c_str()));   // cut at 30
    EXPECT_EQ(std::strlen(formulaText), 30u);
    EXPECT_EQ(tokenList.lastIndex, 29);
    mathFault = 0;
    EXPECT_EQ(evaluateFormula(1), -13);
    EXPECT_EQ(mathFault, 0);

    // Powers before operands, written as groups, take the most tokens a
    // line can give: seven of them in 29 characters.
    ASSERT_TRUE(scanFormulaText("ln^2ln^2ln^2ln^2ln^2ln^2ln^2x"));
    EXPECT_EQ(tokenList.lastIndex, 7 * (3 + 4) + 1 - 1);   // each name, "^" and 2 in two groups
    double f = 2.5;
    for (int k = 0; k < 7; ++k) f = std::log(f) * std::log(f);
    mathFault = 0;
    EXPECT_NEAR(evaluateFormula(2.5), -f, 1e-12);
    EXPECT_EQ(mathFault, 0);

    ASSERT_TRUE(scanFormulaText("((((((((((((((x))))))))))))))"));   // 29 tokens, 14 deep
    mathFault = 0;
    EXPECT_EQ(evaluateFormula(2.5), -2.5);
    EXPECT_EQ(mathFault, 0);
    ASSERT_TRUE(scanFormulaText("1+2+3+4+5+6+7+8+9+1+2+3+4+5+x"));
    EXPECT_EQ(evaluateFormula(5), -65);
}

// panelplot30: the prompt after a 30-character line blanks its 30th cell,
// column 34, which the first prompt does not reach.
TEST(Limit30, ThePromptBlanksTheThirtiethCellOfTheLineBefore)
{
    formulaText[0] = '\0';
    useHeadless(Script().type(std::string(30, 'x').c_str()).key(13).type("1").key(13));
    setVideoMode(18);
    setEntryLine(panelEntryLine);
    readFormulaLine();
    auto litIn = [](int row, int column) {
        int lit = 0;
        for (int y = (row - 1) * 16; y < row * 16; ++y)
            for (int x = (column - 1) * 8; x < column * 8; ++x) lit += screenPixel(0, x, y) != 0;
        return lit;
    };
    ASSERT_GT(litIn(29, 34), 0);   // the 30th x
    readFormulaLine();
    EXPECT_STREQ(formulaText, "1");
    EXPECT_EQ(litIn(29, 34), 0);
}

// panelplot30: the limit holds wherever the insertion point stands, and a
// recalled line of the full thirty comes back whole.
TEST(Limit30, TheLimitHoldsWhereverTheInsertionPointStands)
{
    formulaText[0] = '\0';
    clearFormulaHistory();
    const std::string full(30, 'x');
    useHeadless(Script()
                    .type(full.c_str())
                    .extended(scanHome)
                    .type("1")
                    .key(keyEnter)
                    .extended(scanUp)
                    .extended(scanLeft)
                    .key(keyBackspace)
                    .type("23")
                    .key(keyEnter));
    setVideoMode(18);
    setEntryLine(panelEntryLine);
    readFormulaLine();
    EXPECT_EQ(formulaText, full);
    readFormulaLine();
    EXPECT_EQ(formulaText, full.substr(0, 28) + "2x");
}
