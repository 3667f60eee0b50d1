// The scanner: accepted lines and their tokens, rejected lines by cause.
#include "formula.h"
#include "tokens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One expected token; for codes other than tokenNumber the value is a filler 0 that the test does
// not compare.
struct Token {
    int code;
    double value;   // numbers only
};

// A line with its expected scan. The pairs count says nothing about order: ")x(" is accepted with
// one pair, since only the numbers of opening and closing parentheses must agree.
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
    {"x.+1", {{v, 0}, {'+', 0}, {n, 1}}, 0},   // points with no digit make no number
    {"2x", {{n, 2}, {v, 0}}, 0},
    {"2 pi", {{n, 2}, {n, 3.141592653589793}}, 0},   // pi is a name, not a number run
    {"PI", {{n, 3.141592653589793}}, 0},
    {"ln x+sqrt x+abs x", {{tokenLog, 0}, {v, 0}, {'+', 0}, {tokenSqr, 0}, {v, 0}, {'+', 0}, {tokenAbs, 0}, {v, 0}}, 0},
    // a function's operand run and power, written as the groups they are
    {"sin 2x", {{tokenSin, 0}, {'(', 0}, {n, 2}, {v, 0}, {')', 0}}, 1},
    {"sin^2 x", {{'(', 0}, {'(', 0}, {tokenSin, 0}, {v, 0}, {')', 0}, {'^', 0}, {n, 2}, {')', 0}}, 2},
    {"sin^2 2x",
     {{'(', 0}, {'(', 0}, {tokenSin, 0}, {'(', 0}, {n, 2}, {v, 0}, {')', 0}, {')', 0}, {'^', 0}, {n, 2}, {')', 0}},
     3},
    {"sin(x)x", {{tokenSin, 0}, {'(', 0}, {v, 0}, {')', 0}, {v, 0}}, 1},   // a group closes the operand
    {"2 sin x", {{n, 2}, {tokenSin, 0}, {v, 0}}, 0},
    {"", {}, 0},
    {"    ", {}, 0},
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
        // The cast comes before the subtraction, so an empty line expects -1 rather than a wrapped
        // unsigned value. A mismatch ends the test before the loop can compare entries beyond the
        // list.
        ASSERT_EQ(tokenList.lastIndex, int(a.tokens.size()) - 1);
        EXPECT_EQ(tokenList.pairCount, a.pairs);
        for (size_t i = 0; i < a.tokens.size(); ++i) {
            EXPECT_EQ(tokenList.codes[i], a.tokens[i].code) << "token " << i;
            if (a.tokens[i].code == n) {
                // Exact equality on purpose: 0.1 and the 18-digit number must come out as the very
                // double the compiler makes of the literal.
                EXPECT_EQ(tokenList.values[i], a.tokens[i].value) << "token " << i;
            }
        }
    }
}

// Each refused line: its reason and its first character at fault.
TEST(Scanner, RefusedLinesSayWhyAndWhere)
{
    const struct {
        const char* line;
        int at;
        const char* reason;
    } refused[] = {
        {"x,2", 1, "use a point: 1.5"},
        {"2x!", 2, "unknown character"},
        {"[x]", 0, "unknown character"},
        {"x\x7f", 1, "unknown character"},
        {"x\t", 1, "unknown character"},
        {"x\xe3", 1, "unknown character"},   // a character the line cannot take, kept in it
        {"sinx", 0, "sin x?"},
        {"2+sqrtx", 2, "sqrt x?"},
        {"sincos x", 0, "sin cos?"},
        {"xx+1", 0, "unknown name: xx"},
        {"sqrtxy", 0, "unknown name: sqrtxy"},
        {"x+y", 2, "two variables, x and y"},
        {"x+abc", 2, "two variables, x and a"},
        {"s i n x", 2, "two variables, s and i"},
        {"X+y", 2, "two variables, x and y"},
        {"e^x", 2, "e is a variable here: exp(x) is e^x"},
        {"x*e", 2, "e is a variable here: exp(x) is e^x"},
        {"(x+1", 0, "( without its )"},
        {"((x)", 0, "( without its )"},
        {"x)", 1, ") without its ("},
        {")x(", 0, ") without its ("},
        {"1.2.3", 3, "a second point in a number"},
        {"2.5.3+x", 3, "a second point in a number"},
        {"1..2", 2, "a second point in a number"},
        {"x+.5.", 4, "a second point in a number"},
        {"5 .5x", 2, "two numbers side by side"},
        {"12 34", 3, "two numbers side by side"},
        {"1 000", 2, "two numbers side by side"},
        {"5. .5", 3, "two numbers side by side"},
        {"x+", 1, "+ without its operand"},
        {"*x", 0, "* without its operand"},
        {"2**3", 1, "* without its operand"},
        {"2*-", 2, "- without its operand"},
        {"(x+)", 2, "+ without its operand"},
        {"sin", 0, "sin without its operand"},
        {"x+ln", 2, "ln without its operand"},
        {"sin -", 4, "- without its operand"},
        {"sin^2", 0, "sin without its operand"},
        {"()", 0, "empty parentheses"},
        {"x+sin()", 5, "empty parentheses"},
        {"sin^-1 x", 4, "sin^-1 is unclear: write 1/sin x"},
        {"sin^x x", 4, "sin^ takes a number: sin^2 x"},
        {"cos^", 3, "cos^ takes a number: cos^2 x"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.line);
        ASSERT_TRUE(scanFormulaText("x"));
        EXPECT_FALSE(scanFormulaText(r.line));
        EXPECT_EQ(tokenList.lastIndex, -1);
        EXPECT_EQ(tokenList.pairCount, 0);
        EXPECT_EQ(formulaRefusal.at, r.at);
        EXPECT_STREQ(formulaRefusal.reason, r.reason);
    }
    // The empty line stays accepted: it draws no curve.
    EXPECT_TRUE(scanFormulaText(""));
    EXPECT_TRUE(scanFormulaText("   "));
}

TEST(Scanner, FoldsTheLineToLowerCaseInPlace)
{
    ASSERT_TRUE(scanFormulaText("SQR(ABC)+Exp A"));
    EXPECT_STREQ(formulaText, "sqr(abc)+exp a");
}

TEST(Scanner, ALineOfTheLimitFillsTheList)
{
    ASSERT_EQ(formulaLimit, 60);
    std::string line = "-1";
    while (int(line.size()) < formulaLimit) line += "+1";   // -1+1+...+1 : 60 one-character tokens
    ASSERT_TRUE(scanFormulaText(line.c_str()));
    EXPECT_EQ(tokenList.lastIndex, formulaLimit - 1);
    // A longer text is cut at the limit, as the entry line would.
    ASSERT_TRUE(scanFormulaText((line + "+2345").c_str()));
    EXPECT_EQ(tokenList.lastIndex, formulaLimit - 1);
    EXPECT_EQ(std::strlen(formulaText), size_t(formulaLimit));
}

// A number run reads as the C library's strtod reads it (the nearest
// double, ties to even): the halfway and near-halfway cases, runs of the
// line's length either side of the point, and random runs.
TEST(Scanner, NumbersAreTheNearestDoubles)
{
    std::vector<std::string> runs = {"0",
                                     "000.000",
                                     ".1",
                                     "0.3",
                                     "1.7976931348623157",
                                     "9007199254740992",
                                     "9007199254740993",
                                     "9007199254740994",
                                     "9007199254740995",
                                     "9007199254740993.0000000000000000000000001",
                                     "123456789012345678",
                                     "18014398509481985",
                                     "0.1000000000000000055511151231257827",
                                     "0.1000000000000000055511151231257828",
                                     "2.5000000000000000000000000000000000000000000000000000000001",
                                     "4.35",
                                     "1000000000000000000000000",
                                     "99999999999999999999999",
                                     "0.000000000000000000000000000000001",
                                     "3.141592653589793238462643383279502884197169399375105820974944",
                                     "." + std::string(58, '0') + "1",
                                     std::string(60, '9'),
                                     "1" + std::string(59, '0'),
                                     std::string(30, '7') + "." + std::string(29, '3')};
    std::mt19937 random(30);
    for (int i = 0; i < 20000; ++i) {
        std::string run(1 + random() % formulaLimit, '0');
        for (char& c : run) c = char('0' + random() % 10);
        if (random() % 4) run[random() % run.size()] = '.';
        if (run == ".") run = "5";
        runs.push_back(run);
    }
    for (const std::string& run : runs) {
        ASSERT_TRUE(scanFormulaText(run.c_str())) << run;
        ASSERT_EQ(tokenList.lastIndex, 0) << run;
        EXPECT_EQ(tokenList.values[0], std::strtod(run.c_str(), nullptr)) << run;
    }
}

}   // namespace
