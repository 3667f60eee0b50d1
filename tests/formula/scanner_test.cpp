// The scanner: accepted lines and their tokens, rejected lines by cause.
#include "formula.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Token {
    int code;
    double value;   // numbers only
};

struct Accepted {
    const char* line;
    std::vector<Token> tokens;
    int pairs;
};

constexpr int n = tokenNumber, v = tokenVariable;

const Accepted acceptedLines[] = {
    {"SIN(X)", {{tokenSin, 0}, {'(', 0}, {v, 0}, {')', 0}}, 1},
    {"sin(x)", {{tokenSin, 0}, {'(', 0}, {v, 0}, {')', 0}}, 1},
    {"sin x", {{tokenSin, 0}, {v, 0}}, 0},
    {"cos sin tan ctg exp log sqr t", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {v, 0}}, 0},
    {"abc", {{v, 0}}, 0},
    {"x+xyz", {{v, 0}, {'+', 0}, {v, 0}}, 0},
    {"e", {{v, 0}}, 0},
    {".5", {{n, 0.5}}, 0},
    {"0.5", {{n, 0.5}}, 0},
    {"5.", {{n, 5}}, 0},
    {"x.5", {{v, 0}, {n, 0.5}}, 0},
    {"5. .5", {{n, 5}, {n, 0.5}}, 0},
    {"x.+.", {{v, 0}, {'+', 0}}, 0},   // points with no digit make no number
    {"2x", {{n, 2}, {v, 0}}, 0},
    {"12 34", {{n, 12}, {n, 34}}, 0},
    {"", {}, 0},
    {"    ", {}, 0},
    {")x(", {{')', 0}, {v, 0}, {'(', 0}}, 1},
    {"(1+2)-3*4/5^6",
     {{'(', 0},
      {n, 1},
      {'+', 0},
      {n, 2},
      {')', 0},
      {'-', 0},
      {n, 3},
      {'*', 0},
      {n, 4},
      {'/', 0},
      {n, 5},
      {'^', 0},
      {n, 6}},
     1},
    {"0.1 + 123456789012345678", {{n, 0.1}, {'+', 0}, {n, 123456789012345678.0}}, 0},
};

TEST(Scanner, AcceptedLinesGiveTheirTokens)
{
    for (const Accepted& a : acceptedLines) {
        SCOPED_TRACE(a.line);
        ASSERT_TRUE(scanFormulaText(a.line));
        ASSERT_EQ(tokenList.lastIndex, int(a.tokens.size()) - 1);
        EXPECT_EQ(tokenList.pairCount, a.pairs);
        for (size_t i = 0; i < a.tokens.size(); ++i) {
            EXPECT_EQ(tokenList.codes[i], a.tokens[i].code) << "token " << i;
            if (a.tokens[i].code == n) {
                EXPECT_EQ(tokenList.values[i], a.tokens[i].value) << "token " << i;
            }
        }
    }
}

TEST(Scanner, RejectedLinesLeaveTheListEmpty)
{
    const char* rejected[] = {
        "x,2",   "2x!",     "[x]",     "x\x7f", "x\t",     // a character outside the set
        "pi",    "sinx",    "sqrt(x)", "xx+1",             // letter runs of 2 or 4 and more
        "x+y",   "x+abc",   "s i n x", "X+y",              // a second variable letter
        "(x+1",  "x)",      "((x)",                        // parenthesis counts differ
        "1.2.3", "2.5.3+x", "1..2",    "..5",   "x+.5.",   // a number run with a second point
    };
    for (const char* line : rejected) {
        ASSERT_TRUE(scanFormulaText("x"));
        EXPECT_FALSE(scanFormulaText(line)) << line;
        EXPECT_EQ(tokenList.lastIndex, -1) << line;
        EXPECT_EQ(tokenList.pairCount, 0) << line;
    }
}

TEST(Scanner, FoldsTheLineToLowerCaseInPlace)
{
    ASSERT_TRUE(scanFormulaText("SQR(ABC)+Exp A"));
    EXPECT_STREQ(formulaText, "sqr(abc)+exp a");
}

TEST(Scanner, ALineOfTheLimitFillsTheList)
{
    ASSERT_EQ(formulaLimit, 60);
    std::string line = "1";
    while (int(line.size()) < formulaLimit) line += "+1";
    line.resize(size_t(formulaLimit));   // 1+1+...+1+ : 60 one-character tokens
    ASSERT_TRUE(scanFormulaText(line.c_str()));
    EXPECT_EQ(tokenList.lastIndex, formulaLimit - 1);
    // A longer text is cut at the limit, as the entry line would.
    ASSERT_TRUE(scanFormulaText((line + "2345").c_str()));
    EXPECT_EQ(tokenList.lastIndex, formulaLimit - 1);
    EXPECT_EQ(std::strlen(formulaText), size_t(formulaLimit));
}

}   // namespace
