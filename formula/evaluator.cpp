// evaluator.cpp - evaluateFormula and evaluateRun: the reduction of runs.
//
// Groups are reduced innermost first, the leftmost first, each to one
// number; a run without parentheses by a function pass and one pass per
// operator, in the order ^ / * - +, each folding left to right.  Every pass
// is one sweep that compacts the run in place: a fold leaves its result
// where its left operand stood and the sweep goes on from there, which
// brings the same operands together in the same order as restarting the
// scan after each fold.  A pass whose operator the run lacks is skipped.
//
// Lines that are not an alternation of operands and operators:
//  - a sign at the start of a run, after an operator or after another
//    sign applies to the operand that follows with the ^ chain right after
//    it (-x^2 is -(x^2), 2^-1 is 0.5, 2*-3 is -6);
//  - a sign right after a function name belongs to its argument, and a
//    function name before another nests (sin -x, sin cos x);
//  - an operator or function name without an operand on a side it needs,
//    an empty run and a ")" before its "(" make the sample a fault.
#include "formula.h"
#include "tokens.h"
#include "mathops.h"

#include <array>

Run workRun;

namespace {

using namespace mathops;

// Passes a run needs, gathered while it is copied.
enum Pass : unsigned {
    passFunction = 1, passPower = 2, passDivide = 4, passTimes = 8,
    passMinus = 16, passPlus = 32, passSign = 64,
};

constexpr std::array<uint8_t, 256> passOf = [] {
    std::array<uint8_t, 256> t{};
    for (int k = tokenCos; k <= tokenSqr; ++k) t[k] = passFunction;
    t[tokenPower] = passPower;
    t[tokenDivide] = passDivide;
    t[tokenTimes] = passTimes;
    t[tokenMinus] = passMinus;
    t[tokenPlus] = passPlus;
    return t;
}();

constexpr uint8_t operand = tokenNumber;        // a variable becomes a number when copied
constexpr uint8_t negation = 0x80 | tokenMinus;  // a pending unary minus in the power pass

bool isFunction(uint8_t c) { return c >= tokenCos && c <= tokenSqr; }
bool isSign(uint8_t c) { return c == tokenPlus || c == tokenMinus; }

double applyFunction(uint8_t code, double a, bool& bad)
{
    switch (code) {
    case tokenCos: return cosine(a, bad);
    case tokenSin: return sine(a, bad);
    case tokenTan: return tangent(a, bad);
    case tokenCtg: return cotangent(a, bad);
    case tokenExp: return exponential(a, bad);
    case tokenLog: return logarithm(a, bad);
    default: return squareRoot(a, bad);
    }
}

// Each pass returns the new length of the run, or -1 when the run is not a
// formula.

// A function takes the slot after it; a chain of function names and signs
// in front of an operand applies from the inside out.
int functionPass(uint8_t* c, double* v, int n, bool& bad)
{
    int w = 0;
    for (int i = 0; i < n; ++i, ++w) {
        if (!isFunction(c[i])) {
            c[w] = c[i];
            v[w] = v[i];
            continue;
        }
        int j = i + 1;
        while (j < n && (isFunction(c[j]) || isSign(c[j]))) ++j;
        if (j == n || c[j] != operand) return -1;
        double a = v[j];
        for (int k = j - 1; k >= i; --k) {
            if (c[k] == tokenMinus) a = -a;
            else if (c[k] != tokenPlus) a = applyFunction(c[k], a, bad);
        }
        c[w] = operand;
        v[w] = a;
        i = j;
    }
    return w;
}

// "^" folds left to right; a unary sign waits on the stack until the ^
// chain after it ends.  The stack grows in place behind the sweep.
int powerPass(uint8_t* c, double* v, int n, bool& bad)
{
    int top = -1;
    // Ends the chain on top of the stack; false if it ends in "^" or a sign.
    auto closeChain = [&]() {
        while (top >= 1 && c[top] == operand) {
            if (c[top - 1] == negation) {
                v[top - 1] = -v[top];
                c[top - 1] = operand;
                top -= 1;
            } else if (c[top - 1] == tokenPower) {
                v[top - 2] = power(v[top - 2], v[top], bad);
                top -= 2;
            } else {
                break;
            }
        }
        return top < 0 || (c[top] != tokenPower && c[top] != negation);
    };
    for (int i = 0; i < n; ++i) {
        const uint8_t code = c[i];
        const double value = v[i];
        const bool afterOperand = top >= 0 && c[top] == operand;
        if (code == operand) {
            if (top >= 1 && c[top] == tokenPower && c[top - 1] == operand) {
                v[top - 1] = power(v[top - 1], value, bad);
                top -= 1;
                continue;
            }
            if (afterOperand) closeChain();   // operands side by side
            c[++top] = operand;
            v[top] = value;
        } else if (code == tokenPower) {
            if (!afterOperand) return -1;
            c[++top] = tokenPower;
        } else if (isSign(code) && !afterOperand) {
            if (code == tokenMinus) c[++top] = negation;   // a unary plus changes nothing
        } else {
            if (!closeChain()) return -1;
            c[++top] = code;
        }
    }
    return closeChain() ? top + 1 : -1;
}

template <uint8_t op>
double fold(double a, double b, bool& bad)
{
    if constexpr (op == tokenDivide) return divide(a, b, bad);
    else if constexpr (op == tokenTimes) return times(a, b, bad);
    else if constexpr (op == tokenMinus) return minus(a, b, bad);
    else return plus(a, b, bad);
}

template <uint8_t op>
int operatorPass(uint8_t* c, double* v, int n, bool& bad)
{
    int top = -1;
    for (int i = 0; i < n; ++i) {
        if (c[i] != op) {
            ++top;
            c[top] = c[i];
            v[top] = v[i];
            continue;
        }
        if (top < 0 || c[top] != operand || i + 1 >= n || c[i + 1] != operand) return -1;
        v[top] = fold<op>(v[top], v[i + 1], bad);
        ++i;
    }
    return top + 1;
}

// Reduces a run without parentheses in place; its value is then v[0].
// Returns the length left (more than 1 where operands stood side by side),
// 0 when the run is empty or not a formula.
int reduceRun(uint8_t* c, double* v, int n, unsigned passes, bool& bad)
{
    if (n > 0 && (passes & passFunction)) n = functionPass(c, v, n, bad);
    if (n > 0 && (passes & (passPower | passSign))) n = powerPass(c, v, n, bad);
    if (n > 0 && (passes & passDivide)) n = operatorPass<tokenDivide>(c, v, n, bad);
    if (n > 0 && (passes & passTimes)) n = operatorPass<tokenTimes>(c, v, n, bad);
    if (n > 0 && (passes & passMinus)) n = operatorPass<tokenMinus>(c, v, n, bad);
    if (n > 0 && (passes & passPlus)) n = operatorPass<tokenPlus>(c, v, n, bad);
    return n > 0 && c[0] == operand ? n : 0;
}

double faulted()
{
    mathFault = 1;
    return 0.0;
}

} // namespace

// Copies the token list with x for the variable, reducing each group as its
// ")" arrives; then reduces what is left.  Returns -f(x).
double evaluateFormula(double x)
{
    uint8_t c[FORMULA_LIMIT];
    double v[FORMULA_LIMIT];
    int groupStart[FORMULA_LIMIT];
    unsigned outerPasses[FORMULA_LIMIT];
    int depth = 0, top = 0;
    unsigned passes = 0;
    bool afterOperand = false, bad = false;

    const int count = tokenList.lastIndex < FORMULA_LIMIT ? tokenList.lastIndex + 1 : FORMULA_LIMIT;
    for (int i = 0; i < count; ++i) {
        const uint8_t code = tokenList.codes[i];
        if (code == tokenNumber || code == tokenVariable) {
            c[top] = operand;
            v[top++] = code == tokenNumber ? tokenList.values[i] : x;
            afterOperand = true;
        } else if (code == tokenOpen) {
            groupStart[depth] = top;
            outerPasses[depth++] = passes;
            passes = 0;
            afterOperand = false;
        } else if (code == tokenClose) {
            if (depth == 0) return faulted();
            const int start = groupStart[--depth];
            if (!reduceRun(c + start, v + start, top - start, passes, bad)) return faulted();
            top = start + 1;
            passes = outerPasses[depth];
            afterOperand = true;
        } else {
            if (passOf[code] == 0) return faulted();
            passes |= passOf[code];
            if (isSign(code) && !afterOperand) passes |= passSign;
            c[top++] = code;
            afterOperand = false;
        }
    }
    if (depth != 0 || !reduceRun(c, v, top, passes, bad)) return faulted();
    if (bad) mathFault = 1;
    return -v[0];
}

// Reduces workRun in place and returns its first value; an empty run or
// one that is not a formula faults and leaves the value as it was.
double evaluateRun()
{
    Run& run = workRun;
    const int n = run.lastIndex < FORMULA_LIMIT ? run.lastIndex + 1 : FORMULA_LIMIT;
    unsigned passes = 0;
    bool afterOperand = false, bad = false;
    for (int i = 0; i < n; ++i) {
        uint8_t& code = run.codes[i];
        if (code == tokenVariable) code = operand;
        if (isSign(code) && !afterOperand) passes |= passSign;
        passes |= passOf[code];
        afterOperand = code == operand;
    }
    const int left = n > 0 ? reduceRun(run.codes, run.values, n, passes, bad) : 0;
    if (left == 0) {
        faulted();
        return run.values[0];
    }
    run.lastIndex = int16_t(left - 1);
    if (bad) mathFault = 1;
    return run.values[0];
}
