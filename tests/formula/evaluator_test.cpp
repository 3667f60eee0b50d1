// The evaluator: values from tables, equivalent readings, and bit-identity
// with a plain reading of the reduction (restarting scans, slots moved
// after every fold) over many formulas and arguments.
#include "formula.h"
#include "tokens.h"
#include "mathops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Once fault is set, value carries no meaning: the plain reading may put 0 there, and comparisons
// between two readings look at value only when neither side faulted.
struct Value {
    bool fault;
    double value;   // -f(x) when there is no fault
};

// Scanning fills the shared token list that evaluateFormula then reads, so each call replaces the
// line of the call before. A refused scan is reported but does not stop the test.
Value evaluate(const char* formula, double x)
{
    EXPECT_TRUE(scanFormulaText(formula)) << formula;
    // Cleared after the scan and before the evaluation, so a mark left by an earlier sample is not
    // counted for this one.
    mathFault = 0;
    const double r = evaluateFormula(x);
    return {mathFault != 0, r};
}

// The samples of panelplot's first view, accumulated as the renderer does.
std::vector<double> firstView()
{
    std::vector<double> xs;
    const double first = -10 - 20 / 23.5, end = (470 / 23.5 - 10) - 20 / 23.5;
    // The step is 0.01 over a span of 20, about 2000 samples from -10.851 to 9.149. Adding it
    // repeatedly, instead of computing first + i * step, keeps the accumulated rounding, and so
    // the exact bits of the arguments.
    for (double x = first; x < end; x += 20 * 0.0005) xs.push_back(x);
    return xs;
}

// Stricter than ==: it tells 0.0 from -0.0, and it accepts two NaNs with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
    const char* formula;
    double x;
    double f;   // f(x)
};

const Case cases[] = {
    {"2-3+4", 0, 3},
    {"2-3-4", 0, -5},
    {"2+3*4", 0, 14},
    {"(2+3)*4", 0, 20},
    {"2*3^2", 0, 18},
    {"2^3^2", 0, 64},
    {"8/2/2", 0, 2},
    {"8/2*2", 0, 8},
    {"x^2-1", 3, 8},
    {"x*(x+1)-(x-1)/2", 2, 5.5},
    {"((x))", 7, 7},
    // numbers that start with their point, and operands side by side
    {".5", 0, 0.5},
    {"x.5", 3, 1.5},
    {"x*.5", 3, 1.5},
    {"3x+1", 5, 16},
    {"2x^2", 3, 18},
    {"x(x-1)", 4, 12},
    {"(x-1)(x+1)", 3, 8},
    {"1/2x", 6, 3},
    {"2x+1", 5, 11},
    {"x 2", 5, 10},
    {"2(3)", 0, 6},
    {"x(2)", 5, 10},
    {"-2x", 3, -6},
    {"2-3x", 1, -1},
    {"8/2(2)", 0, 8},
    {"pi", 0, 3.141592653589793},
    {"2pi", 0, 2 * 3.141592653589793},
    {"abs(x-5)", 2, 3},
    {"abs -x", -0.5, 0.5},
    {"0^2", 0, 0},
    {"2^(0-1)", 0, 0.5},
    {"1/x", 4, 0.25},
    // signs and nesting
    {"-x", 3, -3},
    {"-x^2", 3, -9},
    {"-2-3", 0, -5},
    {"+2", 0, 2},
    {"(-x)", 3, -3},
    {"2*-3", 0, -6},
    {"2*-x^2", 3, -18},
    {"2^-1", 0, 0.5},
    {"--x", 3, 3},
    {"2--3", 0, 5},
    {"2+-3", 0, -1},
    {"-2^2^3", 0, -64},
    {"2^-1^2", 0, 0.5},
    {"-(2+3)*4", 0, -20},
    {"x*-(x-1)", 3, -6},
    // a sign after "^" takes the chain after it, "+" as "-" does
    {"2^+3^2", 0, 512},
    {"2^-3^2", 0, 0x1p-9},
    {"2^+-3", 0, 0.125},
    {"2*+3^2", 0, 18},
    {"+2^3^2", 0, 64},
};

TEST(Evaluator, TableOfValues)
{
    for (const Case& c : cases) {
        const Value r = evaluate(c.formula, c.x);
        EXPECT_FALSE(r.fault) << c.formula;
        // An exact comparison works because each expected value is representable in a double. It
        // ignores the sign of a zero, so "0^2" passes whether the negated result is 0.0 or -0.0.
        EXPECT_EQ(r.value, -c.f) << c.formula << " at " << c.x;
    }
}

TEST(Evaluator, FunctionsTakeTheSlotAfterThem)
{
    const double x = 0.7;
    const struct {
        const char* formula;
        double f;
    } functionCases[] = {
        {"sin x", std::sin(x)},
        {"cos x", std::cos(x)},
        {"tan x", std::tan(x)},
        {"ctg x", 1 / std::tan(x)},
        {"exp x", std::exp(x)},
        {"log x", std::log(x)},
        {"sqr x", std::sqrt(x)},
        {"sin x^2", std::pow(std::sin(x), 2)},
        {"sin(x)^2", std::pow(std::sin(x), 2)},
        {"2^sin x", std::pow(2, std::sin(x))},
        {"sin(cos(x))", std::sin(std::cos(x))},
        {"sin cos x", std::sin(std::cos(x))},
        {"sin -x", std::sin(-x)},
        {"-sin x^2", -std::pow(std::sin(x), 2)},
        {"sin -x^2", std::sin(-std::pow(x, 2))},
        {"sin +x^2", std::sin(std::pow(x, 2))},
        {"sin --x^2", std::sin(std::pow(x, 2))},
        {"cos -x^2^3", std::cos(-std::pow(std::pow(x, 2), 3))},
        {"sin -x^-2", std::sin(-std::pow(x, -2))},
        {"sin -x^cos x", std::sin(-std::pow(x, std::cos(x)))},
        {"sin cos -x^2", std::sin(std::cos(-std::pow(x, 2)))},
        {"sin cos x^2", std::pow(std::sin(std::cos(x)), 2)},
        {"sin -x^2*3", std::sin(-std::pow(x, 2)) * 3},
        {"sin -cos x^2", std::sin(-std::pow(std::cos(x), 2))},
        {"2^sin -x", std::pow(2, std::sin(-x))},
        {"sin -(x)^2", std::sin(-std::pow(x, 2))},
        {"exp log sqr x", std::exp(std::log(std::sqrt(x)))},
        {"sin(x)/x", std::sin(x) / x},
        {"2 sin x", 2 * std::sin(x)},
        {"2sin(x)", 2 * std::sin(x)},
        {"sin x cos x", std::sin(x) * std::cos(x)},
        {"sin 2x", std::sin(2 * x)},
        {"log 2x", std::log(2 * x)},
        {"sqr 2x", std::sqrt(2 * x)},
        {"sin 2x cos x", std::sin(2 * x) * std::cos(x)},
        {"sin 2x^2", std::pow(std::sin(2 * x), 2)},
        {"sin x 2", std::sin(x * 2)},
        {"sin 2(x+1)", std::sin(2 * (x + 1))},
        {"sin(x)x", std::sin(x) * x},
        {"sin cos x 2", std::sin(std::cos(x * 2))},
        {"sin(pi x)", std::sin(3.141592653589793 * x)},
        {"sqrt x", std::sqrt(x)},
        {"ln x", std::log(x)},
        {"abs x", x},
        {"sin^2 x", std::pow(std::sin(x), 2)},
        {"cos^2(x/2)", std::pow(std::cos(x / 2), 2)},
        {"log^3 x", std::pow(std::log(x), 3)},
        {"sin^(1/2) x", std::pow(std::sin(x), 0.5)},
        {"sin^2 2x", std::pow(std::sin(2 * x), 2)},
        {"2^sin^2 x", std::pow(2, std::pow(std::sin(x), 2))},
        {"sin sin^2 x", std::sin(std::pow(std::sin(x), 2))},
        {"-cos^2 x", -std::pow(std::cos(x), 2)},
        {"x sin x^2", x * std::pow(std::sin(x), 2)},
        {"sin -x 3", std::sin(-x * 3)},
        {"sin x^+x^2", std::pow(std::sin(x), std::pow(x, 2))},
    };
    for (const auto& c : functionCases) {
        const Value r = evaluate(c.formula, x);
        EXPECT_FALSE(r.fault) << c.formula;
        EXPECT_EQ(r.value, -c.f) << c.formula;
    }
}

// The scanner refuses what the grammar does not read; a token list that
// holds such a line anyway faults at every sample.
TEST(Evaluator, ListsThatAreNotFormulasFault)
{
    constexpr uint8_t n = tokenNumber, v = tokenVariable, s = tokenSin;
    const std::vector<uint8_t> faulty[] = {
        {},
        {'(', ')'},
        {')', v, '('},
        {v, '+'},
        {v, '+', s},
        {n, '*'},
        {'*', n},
        {s},
        {n, '^'},
        {'-'},
        {n, '*', '*', n},
        {v, '^', '^', n},
        {s, '(', ')'},
        {n, '*', '(', n, '+', ')'},
        {s, '-'},
        {s, '-', v, '^'},
        {v, '(', ')'},
        {n, s},
        {n, '*', '*', s, '(', v, ')'},
        {s, v, '+', s},
        {s, v, '+', '(', tokenCos, ')'},
    };
    // Not even a function the sweep reached writes its "TLOSS error" line.
    ::testing::internal::CaptureStderr();
    for (const auto& codes : faulty) {
        for (size_t k = 0; k < codes.size(); ++k) {
            tokenList.codes[k] = codes[k];
            tokenList.values[k] = 2;
        }
        tokenList.lastIndex = int16_t(int(codes.size()) - 1);
        for (double x : {0.0, 1.0, -2.5, 3e9}) {
            mathFault = 0;
            evaluateFormula(x);
            EXPECT_EQ(mathFault, 1) << "list of " << codes.size() << " codes, first "
                                    << int(codes.empty() ? 0 : codes[0]);
        }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Pairs that must agree bit for bit at every argument.
TEST(Evaluator, EquivalentReadings)
{
    const char* pairs[][2] = {
        {"2^3^x", "(2^3)^x"},
        {"x/2*3", "(x/2)*3"},
        {"x*3/7", "x*(3/7)"},
        {"x-3+4", "(x-3)+4"},
        {"1+x-3", "1+(x-3)"},
        {"sin x^2", "(sin(x))^2"},
        {"-x^2", "0-(x^2)"},
        {"2*-x", "2*(0-x)"},
        {"SIN(X)", "sin x"},
        {"x^2-1", "(x^2)-1"},
        {"x-x*x/3^x", "x-(x*(x/(3^x)))"},
        {"sin -x^2", "sin(0-x^2)"},
        {"exp -x^2/2", "exp(0-x^2)/2"},
        {"sin -x^2+1", "(sin(-(x^2)))+1"},
        {"x^+x^x", "x^(x^x)"},
        {"x^-x^x", "x^(0-x^x)"},
        {"x*+x^x", "x*(x^x)"},
        {"2x", "2*x"},
        {"(x-1)(x+1)", "(x-1)*(x+1)"},
        {"1/2x", "(1/2)*x"},
        {"2x^2", "2*x^2"},
        {"x^2x", "x^2*x"},
        {"sin 2x", "sin(2*x)"},
        {"sqrt x", "sqr x"},
        {"ln x", "log x"},
        {"sin^2 x", "(sin x)^2"},
        {"cos^2(x/2)", "(cos(x/2))^2"},
        {"log^3 x", "(log x)^3"},
        {"sin 2x cos x", "sin(2*x)*cos(x)"},
        {"sin 2x^2", "(sin(2*x))^2"},
        {"2 sin x", "2*sin(x)"},
        {"sin(x)(x+1)", "sin(x)*(x+1)"},
        {"sin -x^2 x", "sin(-(x^2)*x)"},
        {"exp -x 2", "exp(-x*2)"},
        {"sin pi x", "sin(pi*x)"},
        {"PI x", "3.141592653589793*x"},
        {"sin x cos x", "sin(x)*cos(x)"},
        {"2 sin -x^2", "2*sin(-(x^2))"},
        {"x.5", "x*0.5"},
        {"2-3x+1", "2-3*x+1"},
        {"2*-3 x", "(2*-3)*x"},
        {"x/3 x", "(x/3)*x"},
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-20, 20);
    for (const auto& p : pairs) {
        for (int i = 0; i < 200; ++i) {
            const double x = spread(random);
            const Value a = evaluate(p[0], x), b = evaluate(p[1], x);
            ASSERT_EQ(a.fault, b.fault) << p[0] << " / " << p[1] << " at " << x;
            if (!a.fault) {
                ASSERT_EQ(std::memcmp(&a.value, &b.value, sizeof(double)), 0) << p[0] << " / " << p[1] << " at " << x;
            }
        }
    }
}

// A unary plus changes no value, wherever it stands.
TEST(Evaluator, PlusAfterPowerIsThePlainPower)
{
    // Over this range 2^x stays between about 2^-11 and 2^10, so a fault would come from reading
    // the sign and not from overflow.
    for (double x : firstView()) {
        const Value a = evaluate("2^+x", x), b = evaluate("2^x", x);
        ASSERT_FALSE(a.fault || b.fault) << x;
        ASSERT_TRUE(sameBits(a.value, b.value)) << x;
    }
}

// Each new line is evaluated as itself, also when it has the codes of the
// line before and differs only in its numbers, or in one code.
TEST(Evaluator, EachNewLineIsEvaluatedAsItself)
{
    const struct {
        const char* formula;
        bool fault;
        double f;
    } sequence[] = {
        {"x+1", false, 3},       {"x+2", false, 4},   {"x-2", false, 0},   {"x/0.5", false, 4},
        {"x/0", true, 0},        {"x/4", false, 0.5}, {"x/4*x", false, 1}, {"sin(x)*0+7", false, 7},
        {"sin(x)*0/0", true, 0}, {"x*0+7", false, 7},
    };
    for (const auto& s : sequence) {
        const Value r = evaluate(s.formula, 2);
        EXPECT_EQ(r.fault, s.fault) << s.formula;
        if (!s.fault) {
            EXPECT_EQ(r.value, -s.f) << s.formula;
        }
    }
}

// ---- the plain reading ----

struct Slot {
    // value counts only when code is tokenNumber; other slots carry 0. Operators and parentheses
    // are compared as their characters, functions through the token constants.
    int code;
    double value;
};
using Slots = std::vector<Slot>;

bool isFunction(int c) { return c >= tokenCos && c <= tokenAbs; }
bool isSign(int c) { return c == '+' || c == '-'; }

// The "TLOSS error" lines of the line being read, written only if it is a
// formula: a line that is not one faults and writes nothing.
std::vector<const char*> referenceLosses;

double referenceTrig(double (*f)(double), const char* name, double a)
{
    // The limit itself still goes to the library: 2^31 is computed, anything larger in size gives
    // 0 and a recorded name. Infinity takes this branch too, while NaN fails the comparison,
    // passes through f and is marked by the caller as not finite.
    if (std::fabs(a) > 0x1p31) {
        referenceLosses.push_back(name);
        return 0;
    }
    return f(a);
}

double referenceFunction(int k, double a, bool& bad)
{
    double r = 0;
    switch (k) {
    case tokenCos: r = referenceTrig(std::cos, "cos", a); break;
    case tokenSin: r = referenceTrig(std::sin, "sin", a); break;
    case tokenTan: r = referenceTrig(std::tan, "tan", a); break;
    case tokenCtg: r = 1 / referenceTrig(std::tan, "tan", a); break;
    case tokenExp: r = std::exp(a); break;
    case tokenLog: r = std::log(a); break;
    case tokenSqr: r = std::sqrt(a); break;
    case tokenAbs: r = std::fabs(a); break;
    }
    bad |= !std::isfinite(r);
    return r;
}

double referenceOperator(int op, double a, double b, bool& bad)
{
    double r = 0;
    switch (op) {
    case '^':
        // Needed for 0^0, where pow returns a finite 1 that the check at the end would let
        // through.
        bad |= a == 0 && b <= 0;
        r = std::pow(a, b);
        break;
    case '/': r = a / b; break;
    case '*': r = a * b; break;
    case '-': r = a - b; break;
    case '+': r = a + b; break;
    }
    bad |= !std::isfinite(r);
    return r;
}

// The bounds test comes first, so callers may ask about a slot past the end and get false.
bool isOperand(const Slots& r, size_t i) { return i < r.size() && r[i].code == tokenNumber; }

// Reduces a run without parentheses; false when it is not a formula.
bool referenceRun(Slots& r, bool& bad)
{
    // Functions: the leftmost one whose argument is ready, then scan again.
    // Ready: an operand right after it, or after a sign a run of signs,
    // operands and "^" up to the first other code (its signed ^ chain).
    for (;;) {
        // found without a fold tells "functions remain" from "none left", which is what ends the
        // outer loop.
        bool found = false, applied = false;
        for (size_t p = 0; p < r.size() && !applied; ++p) {
            if (!isFunction(r[p].code)) continue;
            found = true;
            if (p + 1 == r.size()) return false;
            const int next = r[p + 1].code;
            if (next == tokenNumber) {
                r[p] = {tokenNumber, referenceFunction(r[p].code, r[p + 1].value, bad)};
                r.erase(r.begin() + long(p) + 1);
                applied = true;
            } else if (isSign(next)) {
                // q ends one past the chain. For "sin -x^-2" the slots are sin, -, x, ^, -, 2: q
                // skips the sign at 1, takes x at 2, steps over "^" to 4, skips that sign, takes 2
                // at 5 and stops at 6.
                size_t q = p + 1;
                bool blocked = false;
                for (;;) {
                    while (q < r.size() && isSign(r[q].code)) ++q;
                    if (q < r.size() && isFunction(r[q].code)) {
                        blocked = true;   // a function further right goes first
                        break;
                    }
                    // Also rejects a chain that breaks off, as in "sin -x^", where q has run past
                    // the last slot.
                    if (!isOperand(r, q)) return false;
                    if (++q < r.size() && r[q].code == '^') ++q;
                    else break;
                }
                // Not an error yet: in "sin -x^cos x" the scan moves on, folds cos x to a number,
                // and the next scan finds the chain of sin complete.
                if (blocked) continue;
                // The chain is reduced as a copy, so a failure leaves r uncut. It holds signs,
                // operands and "^" but no function, so the recursion goes one level deep.
                Slots chain(r.begin() + long(p) + 1, r.begin() + long(q));
                if (!referenceRun(chain, bad) || chain.size() != 1) return false;
                r[p] = {tokenNumber, referenceFunction(r[p].code, chain[0].value, bad)};
                r.erase(r.begin() + long(p) + 1, r.begin() + long(q));
                applied = true;
            } else if (!isFunction(next)) {
                return false;
            }
        }
        if (!found) break;
        if (!applied) return false;
    }
    // Unary signs, the rightmost first, each over the ^ chain after it.
    for (;;) {
        // A sign is unary at the start of the run or after anything but an operand. Taking the
        // rightmost first means that signs inside a chain are gone before the sign in front of it
        // folds that chain.
        long s = -1;
        for (size_t i = 0; i < r.size(); ++i)
            if (isSign(r[i].code) && (i == 0 || r[i - 1].code != tokenNumber)) s = long(i);
        if (s < 0) break;
        const size_t a = size_t(s) + 1;
        if (!isOperand(r, a)) return false;
        // In 2^-3^2 this turns 3^2 into 9, the sign makes it -9, and the first "^" is left for the
        // operator passes, giving 2^-9. Folding stays in slot a, so chains group from the left.
        while (a + 1 < r.size() && r[a + 1].code == '^') {
            if (!isOperand(r, a + 2)) return false;
            r[a].value = referenceOperator('^', r[a].value, r[a + 2].value, bad);
            // Drops the "^" and its exponent; slot a keeps the result and may meet another "^"
            // next.
            r.erase(r.begin() + long(a) + 1, r.begin() + long(a) + 3);
        }
        if (r[size_t(s)].code == '-') r[a].value = -r[a].value;
        r.erase(r.begin() + s);
    }
    // Operands side by side: a product, as if "*" stood between them.
    for (size_t i = 1; i < r.size(); ++i)
        if (r[i - 1].code == tokenNumber && r[i].code == tokenNumber) r.insert(r.begin() + long(i), Slot{'*', 0});
    // One operator is used up across the run before the next begins. So 2-3+4 becomes -1+4 = 3,
    // and in 1+x-3 the subtraction goes first, which can change the rounding.
    for (int op : {'^', '/', '*', '-', '+'}) {
        for (;;) {
            // Starting again from the left after each fold makes equal operators group leftward:
            // 2-3-4 is -1-4 = -5.
            size_t p = 0;
            while (p < r.size() && r[p].code != op) ++p;
            if (p == r.size()) break;
            // Refuses a missing operand on either side, as in "*2", "2*" or "2**3".
            if (p == 0 || !isOperand(r, p - 1) || !isOperand(r, p + 1)) return false;
            r[p - 1].value = referenceOperator(op, r[p - 1].value, r[p + 1].value, bad);
            r.erase(r.begin() + long(p), r.begin() + long(p) + 2);
        }
    }
    // An empty run, such as the inside of "()", gets through all the loops above and is turned
    // down here.
    return !r.empty() && r[0].code == tokenNumber;
}

Value referenceFormula(double x)
{
    referenceLosses.clear();
    Slots copy;
    for (int i = 0; i <= tokenList.lastIndex; ++i) {
        const int code = tokenList.codes[i];
        copy.push_back(code == tokenVariable ? Slot{tokenNumber, x}
                                             : Slot{code, code == tokenNumber ? tokenList.values[i] : 0});
    }
    bool bad = false;
    for (int pair = 0; pair < tokenList.pairCount; ++pair) {
        size_t c = 0;
        while (copy[c].code != ')') ++c;
        long o = long(c) - 1;
        while (o >= 0 && copy[size_t(o)].code != '(') --o;
        if (o < 0) return {true, 0};
        Slots group(copy.begin() + o + 1, copy.begin() + long(c));
        if (!referenceRun(group, bad)) return {true, 0};
        copy[size_t(o)] = {tokenNumber, group[0].value};
        copy.erase(copy.begin() + o + 1, copy.begin() + long(c) + 1);
    }
    if (!referenceRun(copy, bad)) return {true, 0};
    for (const char* name : referenceLosses) mathErrorHook(name);
    return {bad, -copy[0].value};
}

// Formulas: well-formed ones from a small grammar, and token soup.
std::string operand(std::mt19937_64& g, int depth);

std::string wrap(const char* before, const std::string& inner, const char* after)
{
    std::string s(before);
    s.append(inner);
    s.append(after);
    return s;
}

// Builds one to four operands. With the empty separator digits can join, so "2" and "10" may come
// out as 210, while the space keeps them apart as a product.
std::string expression(std::mt19937_64& g, int depth)
{
    static const char* ops[] = {"+", "-", "*", "/", "^", " ", ""};   // side by side too
    static const char* signs[] = {"", "", "", "", "+", "-"};         // 2^+3, x*-2, 1/-x
    std::string s = operand(g, depth);
    const int terms = int(g() % 4);
    for (int i = 0; i < terms; ++i) {
        s.append(ops[g() % 7]);
        s.append(signs[g() % 6]);
        s.append(operand(g, depth));
    }
    return s;
}

std::string operand(std::mt19937_64& g, int depth)
{
    static const char* numbers[] = {"2", "0.5", "3", "10", "1.5", "7", "0", "1"};
    static const char* functions[] = {"cos", "sin", "tan", "ctg", "exp", "log", "sqr", "abs", "sqrt", "ln"};
    static const char* powers[] = {"^2 ", "^3", "^(1/2)", "^0.5 "};
    switch (g() % (depth > 2 ? 3 : 9)) {
    case 0: return numbers[g() % 8];
    case 1:
    case 2: return "x";
    case 3: return wrap("(", expression(g, depth + 1), ")");
    case 4: return wrap(functions[g() % 10], wrap("(", expression(g, depth + 1), ")"), "");
    case 7:   // a power before the operand, and operands side by side after it
        return wrap(functions[g() % 10], std::string(g() % 2 ? powers[g() % 4] : " ") + operand(g, depth + 1),
                    g() % 2 ? "x" : " (x-1)");
    case 8: return g() % 2 ? "pi" : "2pi";
    case 5:
        return wrap(functions[g() % 10],
                    wrap(g() % 3 == 0 ? " "
                         : g() % 2    ? " -"
                                      : " +",
                         operand(g, depth + 1), ""),
                    "");
    default: return wrap(g() % 2 ? "-" : "+", operand(g, depth + 1), "");
    }
}

std::string soup(std::mt19937_64& g)
{
    static const char* pieces[] = {"x",    "2",    "0.5",  "+",    "-", "*",     "/",  "^",      "(",    ")",
                                   "sin ", "exp ", "log ", "ctg ", " ", "cos -", "pi", "sin^2 ", "abs ", "sqrt "};
    std::string s;
    const int n = 1 + int(g() % 20);
    for (int i = 0; i < n; ++i) s += pieces[g() % 20];
    return s;
}

std::vector<double> arguments()
{
    std::vector<double> xs;
    // Every fourth sample of panelplot's first view, and arguments at the edges.
    const std::vector<double> view = firstView();
    for (size_t i = 0; i < view.size(); i += 4) xs.push_back(view[i]);
    // Signed zeros, sizes whose squares underflow or overflow, and 3e9 beyond the 2^31 limit of
    // the trigonometric functions. exp overflows at 710 and its square at 355, and it vanishes at
    // -745.5.
    for (double x : {0.0, -0.0, 1e-300, -1e-300, 1e300, 3e9, -2e8, 710.0, 355.0, -745.5, 1.0, -1.0}) xs.push_back(x);
    return xs;
}

TEST(Evaluator, BitIdenticalToThePlainReading)
{
    std::mt19937_64 g(2024);
    std::vector<std::string> formulas;
    while (formulas.size() < 1500) {
        std::string f = formulas.size() % 3 == 2 ? soup(g) : expression(g, 0);
        if (int(f.size()) <= formulaLimit && scanFormulaText(f.c_str())) formulas.push_back(f);
    }
    // The generator reaches every sign after an operator or a function name.
    for (const char* piece : {"^+",    "^-",    "*+", "*-", "/+", "/-",  "++",     "--", "-+",  "sin +", "cos -",
                              "sqr +", "ctg -", ")(", "x(", ")x", "^2 ", "^(1/2)", "pi", "abs", "sqrt",  "ln"}) {
        bool found = false;
        for (const std::string& f : formulas) found |= f.find(piece) != std::string::npos;
        EXPECT_TRUE(found) << piece;
    }
    const std::vector<double> xs = arguments();
    std::vector<Value> fast, plain;
    fast.reserve(formulas.size() * xs.size());
    plain.reserve(formulas.size() * xs.size());

    ::testing::internal::CaptureStderr();   // "TLOSS error" lines, compared below
    for (const std::string& f : formulas) {
        scanFormulaText(f.c_str());
        for (double x : xs) {
            mathFault = 0;
            const double r = evaluateFormula(x);
            fast.push_back({mathFault != 0, r});
        }
    }
    const std::string fastLines = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    for (const std::string& f : formulas) {
        scanFormulaText(f.c_str());
        for (double x : xs) plain.push_back(referenceFormula(x));
    }
    const std::string plainLines = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fastLines, plainLines);

    int mismatches = 0, drawn = 0;
    for (size_t i = 0; i < fast.size() && mismatches < 10; ++i) {
        const Value& a = fast[i];
        const Value& b = plain[i];
        const bool same = a.fault == b.fault && (a.fault || std::memcmp(&a.value, &b.value, sizeof(double)) == 0);
        drawn += !a.fault;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "'" << formulas[i / xs.size()] << "' at x = " << xs[i % xs.size()] << ": fault " << a.fault
                          << " vs " << b.fault << ", value " << a.value << " vs " << b.value;
        }
    }
    EXPECT_GT(drawn, int(fast.size() / 4));   // most samples are real values, not faults
}

// pow(a, 2) is not always a*a in glibc; the shortcut must give pow's bits.
TEST(Evaluator, SquareShortcutGivesPowsBits)
{
    std::mt19937_64 g(99);
    int differ = 0, checked = 0;
    auto check = [&](double a) {
        bool bad = false;
        // volatile hides the exponent from the compiler, which could otherwise turn pow(a, 2) into
        // a*a and compare the shortcut with itself.
        volatile double two = 2;
        const double expected = std::pow(a, two);
        const double got = mathops::power(a, 2, bad);
        ++checked;
        if (std::memcmp(&expected, &got, sizeof got) != 0 && ++differ < 5)
            ADD_FAILURE() << std::hexfloat << a << ": pow " << expected << ", shortcut " << got;
    };
    for (int i = 0; i < 2000000; ++i) {
        uint64_t bits = g();
        // Keeps the sign and the 52 fraction bits and draws an exponent from -600 to 599; top bits
        // of 600 give exponent 0. The inputs are thus finite and normal, while their squares also
        // reach overflow and underflow.
        bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(1023 + int(bits >> 52) % 1200 - 600) << 52);
        double a;
        std::memcpy(&a, &bits, sizeof a);
        check(a);
    }
    // Exact midpoints: odd integers whose squares need 54 bits.
    for (uint64_t m = 94906267; m < 94906267 + 400000; m += 2) check(double(m));
    for (double a : {0.0, -0.0, 1.0, -1.0, 0x1p-600, 0x1p600, 1e-310, 1e200, 3.0, 0.1}) check(a);
    EXPECT_EQ(differ, 0) << "of " << checked;
}

}   // namespace
