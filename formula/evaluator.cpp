// evaluator.cpp - evaluateFormula and evaluateRun: the reduction of runs.
//
// Groups are reduced innermost first, the leftmost first, each to one
// number, as their ")" arrives in one sweep over the token list; a run
// without parentheses by a function pass and then the operator passes, in
// the order ^ / * - +, each folding left to right.  The function pass is
// one sweep that compacts the run in place; the operator passes share one
// sweep with a stack of waiting operators (see operatorPasses), which
// brings the same operands together as separate passes would.  Only the
// functions can write (their "TLOSS error" lines), and they still run in
// the order of the separate passes.  A line without functions has nothing
// to keep in order: it is one operator sweep straight from the token list,
// each group a barrier on the stack until its ")".
//
// Lines that are not an alternation of operands and operators:
//  - a sign at the start of a run, after an operator or after another
//    sign applies to the operand that follows with the ^ chain right after
//    it (-x^2 is -(x^2), 2^-1 is 0.5, 2*-3 is -6);
//  - a sign right after a function name starts its argument, which takes
//    the ^ chain as well (sin -x^2 is sin(-(x^2))), and a function name
//    before another nests (sin cos x is sin(cos x));
//  - an operator or function name without an operand on a side it needs,
//    an empty run and a ")" before its "(" make the sample a fault.
#include "formula.h"
#include "tokens.h"
#include "mathops.h"

#include <array>

Run workRun;

namespace {

using namespace mathops;

constexpr uint8_t operand = tokenNumber;        // a variable becomes a number when copied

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

// A function takes the operand after it, or the function applied after it
// (sin cos x is sin(cos x)); a sign right after the name takes the ^ chain
// with it (sin -x^2 is sin(-(x^2))), as a sign after an operator does.
// Each parser reads from c[i], moves i past what it took and returns false
// when the run ends or an operator stands where an operand is needed.
bool signedChain(const uint8_t* c, const double* v, int n, int& i, double& a, bool& bad);

// An operand, or a function name with its argument.
bool primary(const uint8_t* c, const double* v, int n, int& i, double& a, bool& bad)
{
    if (i >= n) return false;
    const uint8_t code = c[i++];
    if (code == operand) {
        a = v[i - 1];
        return true;
    }
    if (!isFunction(code)) return false;
    const bool argument = i < n && isSign(c[i]) ? signedChain(c, v, n, i, a, bad) : primary(c, v, n, i, a, bad);
    if (!argument) return false;
    a = applyFunction(code, a, bad);
    return true;
}

// A sign, then another signed chain, or an operand with the ^ chain after it
// folded left to right (an exponent may be signed: x^-2^3 is x^(-(2^3))).
bool signedChain(const uint8_t* c, const double* v, int n, int& i, double& a, bool& bad)
{
    const bool negate = c[i++] == tokenMinus;
    if (i < n && isSign(c[i])) {
        if (!signedChain(c, v, n, i, a, bad)) return false;
    } else {
        if (!primary(c, v, n, i, a, bad)) return false;
        while (i < n && c[i] == tokenPower) {
            double b;
            ++i;
            const bool exponent = i < n && isSign(c[i]) ? signedChain(c, v, n, i, b, bad) : primary(c, v, n, i, b, bad);
            if (!exponent) return false;
            a = power(a, b, bad);
        }
    }
    if (negate) a = -a;
    return true;
}

// Applies every function in the run, left to right, compacting the run in
// place.  Returns its new length, -1 when a function has no argument.
[[gnu::always_inline]] inline int functionPass(uint8_t* c, double* v, int n, bool& bad)
{
    int w = 0;
    for (int i = 0; i < n; ++w) {
        const uint8_t code = c[i];
        double a;
        if (!isFunction(code)) {
            a = v[i++];
        } else if (i + 1 < n && c[i + 1] == operand) {   // the common "sin x"
            a = applyFunction(code, v[i + 1], bad);
            i += 2;
        } else if (!primary(c, v, n, i, a, bad)) {
            return -1;
        }
        c[w] = isFunction(code) ? operand : code;
        v[w] = a;
    }
    return w;
}

// The operator passes ^ / * - + in one sweep.  An operator waits on a
// stack until an operator of its own pass or of a later one arrives, and is
// then folded with its neighbours: every operator meets the same operands
// as in separate left-to-right passes.  A unary minus waits like an
// operator between "/" and "^", so it takes the ^ chain after it; operands
// side by side wait like an operator after "+" that keeps the left one.
constexpr uint8_t negation = 0x80 | tokenMinus;
constexpr uint8_t sideBySide = 0x80;
constexpr uint8_t stackBottom = 0x81;   // rank 0: never folded

constexpr std::array<uint8_t, 256> passRank = [] {
    std::array<uint8_t, 256> t{};
    t[sideBySide] = 1;
    t[tokenPlus] = 2;
    t[tokenMinus] = 3;
    t[tokenTimes] = 4;
    t[tokenDivide] = 5;
    t[negation] = 6;
    t[tokenPower] = 7;
    return t;
}();
constexpr int foldAll = 1;

// Folds the waiting operators of rank at least `rank` into the values.
[[gnu::always_inline]] inline void foldDownTo(int rank, const uint8_t* waiting, int& nw, double* values, int& nv, bool& bad)
{
    for (uint8_t op; passRank[op = waiting[nw - 1]] >= rank;) {
        --nw;
        double& a = values[nv - 2];
        const double b = values[nv - 1];
        switch (op) {
        case negation: values[nv - 1] = -b; continue;
        case tokenPower: a = power(a, b, bad); break;
        case tokenDivide: a = divide(a, b, bad); break;
        case tokenTimes: a = times(a, b, bad); break;
        case tokenMinus: a = minus(a, b, bad); break;
        case tokenPlus: a = plus(a, b, bad); break;
        default: break;   // side by side: the left one stays
        }
        --nv;
    }
}

// Reduces a run without functions, the variable taking the value x; false
// when it is not a formula (an operator without an operand on a side it
// needs, nothing, an empty group or a ")" before its "(").  A group waits
// as a barrier that only its ")" removes, so it is reduced to one operand
// exactly as if it had been reduced first.  Inlined: the per-sample loop is
// short and its calls would dominate.
[[gnu::always_inline]] inline bool operatorPasses(const uint8_t* c, const double* v, int n, double x, double& result, bool& faultSeen)
{
    bool bad = false;   // a local, so that it stays in a register
    double values[FORMULA_LIMIT + 1];
    uint8_t waiting[2 * FORMULA_LIMIT + 1];   // "(" after an operand waits twice
    waiting[0] = stackBottom;
    int nv = 0, nw = 1;
    bool wantOperand = true;
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t code = c[i];
        if (code == tokenOpen) {
            if (!wantOperand) {   // 2(3): the group stands beside the operand
                foldDownTo(foldAll, waiting, nw, values, nv, bad);
                waiting[nw++] = sideBySide;
            }
            waiting[nw++] = stackBottom;
            ++depth;
            wantOperand = true;
        } else if (code == tokenClose) {
            if (wantOperand || depth == 0) return false;
            foldDownTo(foldAll, waiting, nw, values, nv, bad);
            --nw;
            --depth;
        } else if (code == operand || code == tokenVariable) {
            if (!wantOperand) {
                foldDownTo(foldAll, waiting, nw, values, nv, bad);
                waiting[nw++] = sideBySide;
            }
            values[nv++] = code == tokenVariable ? x : v[i];
            wantOperand = false;
        } else if (wantOperand) {
            if (code == tokenMinus) waiting[nw++] = negation;
            else if (code != tokenPlus) return false;   // a unary plus changes nothing
        } else {
            const int rank = passRank[code];
            if (rank == 0) return false;
            foldDownTo(rank, waiting, nw, values, nv, bad);
            waiting[nw++] = code;
            wantOperand = true;
        }
    }
    if (wantOperand || depth != 0) return false;
    foldDownTo(foldAll, waiting, nw, values, nv, bad);
    result = values[0];
    faultSeen |= bad;
    return true;
}

// Reduces a run without parentheses: the function pass, then the operator
// passes.  False when the run is empty or not a formula.
[[gnu::always_inline]] inline bool reduceRun(uint8_t* c, double* v, int n, bool hasFunction, double& result, bool& bad)
{
    if (n == 1 && c[0] == operand) {   // (x), the commonest group
        result = v[0];
        return true;
    }
    if (hasFunction) n = functionPass(c, v, n, bad);
    return n > 0 && operatorPasses(c, v, n, 0.0, result, bad);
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
    bool outerHasFunction[FORMULA_LIMIT];
    int depth = 0, top = 0;
    bool hasFunction = false, bad = false;

    const int count = tokenList.lastIndex < FORMULA_LIMIT ? tokenList.lastIndex + 1 : FORMULA_LIMIT;
    // Without functions nothing but the value and the fault can be seen, so
    // the whole line is one sweep, its groups folded as they close.
    if (!tokenList.hasFunction) {
        double result;
        if (count <= 0 || !operatorPasses(tokenList.codes, tokenList.values, count, x, result, bad)) return faulted();
        if (bad) mathFault = 1;
        return -result;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t code = tokenList.codes[i];
        // Every slot is written, and kept unless it is a parenthesis.
        const bool variable = code == tokenVariable;
        c[top] = variable ? operand : code;
        v[top] = variable ? x : tokenList.values[i];
        hasFunction |= isFunction(code);
        if (code != tokenOpen && code != tokenClose) {
            ++top;
        } else if (code == tokenOpen) {
            groupStart[depth] = top;
            outerHasFunction[depth++] = hasFunction;
            hasFunction = false;
        } else {
            if (depth == 0) return faulted();
            const int start = groupStart[--depth];
            if (!reduceRun(c + start, v + start, top - start, hasFunction, v[start], bad)) return faulted();
            c[start] = operand;
            top = start + 1;
            hasFunction = outerHasFunction[depth];
        }
    }
    double result;
    if (depth != 0 || !reduceRun(c, v, top, hasFunction, result, bad)) return faulted();
    if (bad) mathFault = 1;
    return -result;
}

// Reduces workRun and returns its value, left in its first slot; an empty
// run or one that is not a formula faults and leaves the value as it was.
double evaluateRun()
{
    Run& run = workRun;
    const int n = run.lastIndex < FORMULA_LIMIT ? run.lastIndex + 1 : FORMULA_LIMIT;
    bool hasFunction = false, bad = false;
    for (int i = 0; i < n; ++i) {
        if (run.codes[i] == tokenVariable) run.codes[i] = operand;
        hasFunction |= isFunction(run.codes[i]);
    }
    double result;
    if (n <= 0 || !reduceRun(run.codes, run.values, n, hasFunction, result, bad)) {
        faulted();
        return run.values[0];
    }
    run.codes[0] = operand;
    run.values[0] = result;
    run.lastIndex = 0;
    if (bad) mathFault = 1;
    return result;
}
