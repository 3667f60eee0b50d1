// The engine built with the limit of 30: text, token list and evaluation.
#include "formula.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Limit30, TheListHoldsThirtyTokens)
{
    ASSERT_EQ(formulaLimit, 30);
    static_assert(sizeof tokenList.codes == 30 && sizeof workRun.values == 30 * sizeof(double));
    std::string line = "1";
    while (line.size() < 29) line += "+1";   // 29 characters: 15
    line += "+x+1";                           // cut to 30: ...+1+ -> faults, no overrun
    ASSERT_TRUE(scanFormulaText(line.c_str()));
    EXPECT_EQ(std::strlen(formulaText), 30u);
    EXPECT_EQ(tokenList.lastIndex, 29);
    mathFault = 0;
    evaluateFormula(1);
    EXPECT_EQ(mathFault, 1);   // ends in "+"

    ASSERT_TRUE(scanFormulaText("((((((((((((((x))))))))))))))"));   // 29 tokens, 14 deep
    mathFault = 0;
    EXPECT_EQ(evaluateFormula(2.5), -2.5);
    EXPECT_EQ(mathFault, 0);
    ASSERT_TRUE(scanFormulaText("1+2+3+4+5+6+7+8+9+1+2+3+4+5+x"));
    EXPECT_EQ(evaluateFormula(5), -65);
}
