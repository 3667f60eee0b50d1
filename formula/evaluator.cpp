// evaluator.cpp - evaluateFormula: one sweep of the token list per call.
//
// The grammar, loosest first; every binary operator folds left to right:
//
//   line     := sum
//   sum      := diff { "+" diff }
//   diff     := product { "-" product }
//   product  := quotient { ["*"] quotient }   side by side: a product
//   quotient := power { "/" power }
//   power    := unary { "^" unary }
//   unary    := ("+" | "-") power | primary
//   primary  := number | variable | "(" line ")" | function unary
//
// This is the reduction of the passes read as precedence: innermost groups
// first, then the function pass, then one pass per operator in the order
// ^ / * - +.  So "/" binds tighter than "*" and "-" tighter than "+"
// (x*3/7 is x*(3/7)), and 2^3^2 is 64.  Operands side by side multiply
// as "*" does, as people write them: 3x+1 is 3*x+1, (x-1)(x+1) a product,
// 1/2x is (1/2)*x, 2x^2 is 2*x^2, sin x cos x is (sin x)*(cos x).  Where
// the passes need an operand that is not there, the engine decides: a sign
// takes the ^ chain after it (-x^2 is -(x^2), 2^-3^2 is 2^-9, 2^+3^2 is
// 512), a function takes the unary after it (sin x^2 is (sin x)^2,
// sin -x^2 is sin(-(x^2)), sin cos x is sin(cos x)); the scanner has
// already written a function's longer operand and its power as groups
// (sin 2x as sin(2x)).  A list the grammar does not read, such as x+, (),
// sin or )x(, which the scanner refuses, is a fault and writes nothing.
//
// Each call reads the codes afresh in one sweep, the operators waiting on a
// small stack of locals until one of their own pass or a looser one comes
// (shunting-yard).  Only the functions write ("TLOSS error" lines); a call
// keeps its lines and writes them at its end in the passes' order: group
// by group in the order of their ")", the whole line last.
#include "formula.h"
#include "tokens.h"
#include "mathops.h"

#include <array>
#include <cstring>
#include <iterator>
#include <utility>

// GNU labels as values give each handler its own jump to the next, which
// the processor predicts per formula; a switch in a loop shares one jump.
// FORMULA_PORTABLE_DISPATCH builds the standard switch (the tests run both).
#if !defined(FORMULA_PORTABLE_DISPATCH) && (defined(__GNUC__) || defined(__clang__))
#define FORMULA_LABEL_DISPATCH 1
#else
#define FORMULA_LABEL_DISPATCH 0
#endif

namespace {

using namespace mathops;

// clang-format off
// What the sweep dispatches on: each token code falls in one class.
#define TOKEN_CLASSES(X) \
    X(End) X(Number) X(Variable) X(Open) X(Close) X(Plus) X(Minus) X(Times) X(Divide) X(Power) X(Function) X(Other)
enum TokenClass : uint8_t {
#define CLASS_ENUM(name) class##name,
    TOKEN_CLASSES(CLASS_ENUM)
#undef CLASS_ENUM
    classCount
};
// clang-format on

constexpr uint8_t endCode = 0;   // never a token: the sentinel after the copy

// The class of each token code; unknown codes are Other.
constexpr std::array<uint8_t, 256> classOf = [] {
    std::array<uint8_t, 256> t{};
    t.fill(classOther);
    t[endCode] = classEnd;
    t[tokenNumber] = classNumber;
    t[tokenVariable] = classVariable;
    t[tokenOpen] = classOpen;
    t[tokenClose] = classClose;
    t[tokenPlus] = classPlus;
    t[tokenMinus] = classMinus;
    t[tokenTimes] = classTimes;
    t[tokenDivide] = classDivide;
    t[tokenPower] = classPower;
    for (int k = tokenCos; k <= tokenAbs; ++k) t[size_t(k)] = classFunction;
    return t;
}();

// A waiting entry, in the order of how tightly it binds: an arrival folds
// the entries at or above its own, so equal ones fold left to right.
enum Waiting : uint8_t {
    waitingBottom,   // the start of the line: never folded
    waitingOpen,     // a "(": removed by its ")" alone
    waitingPlus,     // the loosest operator: ")" and the end fold down to it
    waitingMinus,
    waitingTimes,
    waitingDivide,
    waitingCosOfChain,   // a function whose name a sign follows: it takes the sign's chain
    waitingSinOfChain,
    waitingTanOfChain,
    waitingCtgOfChain,
    waitingExpOfChain,
    waitingLogOfChain,
    waitingSqrOfChain,
    waitingAbsOfChain,
    waitingNegation,
    waitingUnaryPlus,
    waitingPower,
    waitingCosOfOperand,   // a function before "(" or a name: applied once its operand is complete
    waitingSinOfOperand,
    waitingTanOfOperand,
    waitingCtgOfOperand,
    waitingExpOfOperand,
    waitingLogOfOperand,
    waitingSqrOfOperand,
    waitingAbsOfOperand,
};
static_assert(waitingAbsOfChain - waitingCosOfChain == tokenAbs - tokenCos);
static_assert(waitingAbsOfOperand - waitingCosOfOperand == tokenAbs - tokenCos);
// The entries of a function waiting for its chain or its operand, and back.
constexpr uint8_t chainEntry(uint8_t function) { return uint8_t(waitingCosOfChain + (function - tokenCos)); }
constexpr uint8_t operandEntry(uint8_t function) { return uint8_t(waitingCosOfOperand + (function - tokenCos)); }
constexpr uint8_t functionOfChain(uint8_t entry) { return uint8_t(entry - waitingCosOfChain + tokenCos); }
constexpr uint8_t functionOfOperand(uint8_t entry) { return uint8_t(entry - waitingCosOfOperand + tokenCos); }

// A sign: "+" or "-".
bool isSign(uint8_t c) { return c == tokenPlus || c == tokenMinus; }

// The function of a token code, with its fault rules.
[[gnu::always_inline]] inline double applyFunction(uint8_t code, double a, FaultProbe& bad)
{
    switch (code) {
    case tokenCos: return cosine(a, bad);
    case tokenSin: return sine(a, bad);
    case tokenTan: return tangent(a, bad);
    case tokenCtg: return cotangent(a, bad);
    case tokenExp: return exponential(a, bad);
    case tokenLog: return logarithm(a, bad);
    case tokenSqr: return squareRoot(a, bad);
    default: return absolute(a, bad);
    }
}

// The "TLOSS error" lines of one call, in the order they arose, each with
// the position of its function's name.
struct Losses {
    uint8_t code[tokenCapacity];
    uint8_t position[tokenCapacity];
    int count;
};

// A total loss kept for later: 0, and for ctg the division of 1 by it.
[[gnu::cold, gnu::noinline]] double lostFunction(uint8_t code, int position, Losses& losses)
{
    losses.code[losses.count] = code;
    losses.position[losses.count++] = uint8_t(position);
    return code == tokenCtg ? 1.0 / 0.0 : 0.0;
}

// applyFunction, the line of a total loss kept instead of written.
[[gnu::always_inline]] inline double applyKeepingLoss(uint8_t code, double a, int position, Losses& losses,
                                                      FaultProbe& bad)
{
    if (code <= tokenCtg && std::fabs(a) > totalLossBound) {
        const double r = lostFunction(code, position, losses);
        note(bad, r);
        return r;
    }
    return applyFunction(code, a, bad);
}

// The reduction a position belongs to in the passes' order: the group
// around it, numbered by its ")" among all of them, or the whole line last.
int reductionOf(const uint8_t* codes, int count, int position)
{
    int closes = 0, depth = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t code = codes[i];
        closes += code == tokenClose;
        if (i <= position) continue;
        if (code == tokenOpen) ++depth;
        else if (code == tokenClose && depth-- == 0) return closes;
    }
    return closes + 1;
}

// Writes the kept lines by reduction, and within one in the order they
// arose (a function's argument completes after the functions inside it,
// as in the function pass).
[[gnu::cold, gnu::noinline]] void writeLosses(Losses& losses, const uint8_t* codes, int count)
{
    int order[tokenCapacity];
    for (int k = 0; k < losses.count; ++k) {
        order[k] = reductionOf(codes, count, losses.position[k]);
        for (int j = k; j > 0 && order[j - 1] > order[j]; --j) {
            std::swap(order[j - 1], order[j]);
            std::swap(losses.code[j - 1], losses.code[j]);
            std::swap(losses.position[j - 1], losses.position[j]);
        }
    }
    for (int k = 0; k < losses.count; ++k)
        mathErrorHook(functionNames[losses.code[k] == tokenCtg ? uint8_t(tokenTan) : losses.code[k]]);
}

// Folds the top entry: a binary operator takes the value below the top as
// its left operand, a sign or a function the top alone.
[[gnu::always_inline]] inline void foldTop(uint8_t*& wt, double*& vt, double& top, FaultProbe& probe, Losses& losses,
                                           const uint8_t* waiting, const uint8_t* position)
{
    const uint8_t entry = *--wt;
    // The commonest folds first, in this order: a switch would order its
    // tests by value, and its tree then changes with every entry added.
    if (entry == waitingTimes) top = times(*--vt, top, probe);
    else if (entry == waitingPlus) top = plus(*--vt, top, probe);
    else if (entry == waitingMinus) top = minus(*--vt, top, probe);
    else if (entry == waitingDivide) top = divide(*--vt, top, probe);
    else if (entry == waitingPower) top = power(*--vt, top, probe);
    else if (entry == waitingNegation) top = -top;
    else if (entry >= waitingCosOfChain && entry <= waitingAbsOfChain)
        top = applyKeepingLoss(functionOfChain(entry), top, position[wt - waiting], losses, probe);
    else if (entry >= waitingCosOfOperand)   // a function of an operand, complete now
        top = applyKeepingLoss(functionOfOperand(entry), top, position[wt - waiting], losses, probe);
    // waitingUnaryPlus leaves the value as it is
}

// The result of a sweep: read false when the grammar does not read the line.
struct Reduction {
    double value;
    bool read;
};

// Reduces the codes of c, which end at endCode, with the values of number
// tokens from v and x for the variable; marks mathFault on a fault.  A
// line the grammar does not read writes nothing.  One copy serves both
// callers: the label tables are its own.
[[gnu::noinline]] Reduction sweep(const uint8_t* c, const double* v, double x)
{
    // Each token pushes at most one value and one entry, an operand beside
    // another one entry more: the stacks cannot overflow.
    double values[tokenCapacity + 1];   // below the top, which is a local
    uint8_t waiting[2 * tokenCapacity + 1];
    uint8_t position[2 * tokenCapacity + 1];   // of a waiting function's name
    Losses losses;
    losses.count = 0;
    FaultProbe probe;
    double* vt = values;
    uint8_t* wt = waiting;
    *wt++ = waitingBottom;
    double top = 0.0;   // the first push stores it, unused
    size_t i = 0;

    // The handlers read as a table of states, one per token class; keep
    // them laid out by hand.
    // clang-format off
    // An operand right after an operator or "(" is taken at once, which
    // spares the commonest dispatch.
#define TAKE_OPERAND                      \
    {                                     \
        const uint8_t next = c[i];        \
        if (next == tokenVariable) {      \
            *vt++ = top;                  \
            top = x;                      \
            ++i;                          \
            AFTER_OPERAND;                \
        }                                 \
        if (next == tokenNumber) {        \
            *vt++ = top;                  \
            top = v[i++];                 \
            AFTER_OPERAND;                \
        }                                 \
        EXPECT_OPERAND;                   \
    }
    // An arrival first folds the entries at or above its own.
#define FOLD_DOWN_TO(entry) \
    while (wt[-1] >= (entry)) foldTop(wt, vt, top, probe, losses, waiting, position)

#if FORMULA_LABEL_DISPATCH
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define LABEL_OF_OPERAND(name) &&operand##name,
#define LABEL_OF_AFTER(name) &&after##name,
    static void* const operandLabels[] = {TOKEN_CLASSES(LABEL_OF_OPERAND)};
    static void* const afterLabels[] = {TOKEN_CLASSES(LABEL_OF_AFTER)};
    static_assert(std::size(operandLabels) == classCount && std::size(afterLabels) == classCount);
#undef LABEL_OF_OPERAND
#undef LABEL_OF_AFTER
#define HANDLER(state, name) state##name:
#define FALL_THROUGH
#define EXPECT_OPERAND goto* operandLabels[classOf[c[i]]]
#define AFTER_OPERAND goto* afterLabels[classOf[c[i]]]
    EXPECT_OPERAND;
#else
    enum Handler : unsigned {
#define OPERAND_ENUM(name) operand##name,
#define AFTER_ENUM(name) after##name = classCount + class##name,
        TOKEN_CLASSES(OPERAND_ENUM) TOKEN_CLASSES(AFTER_ENUM)
#undef OPERAND_ENUM
#undef AFTER_ENUM
    };
    unsigned handler;
#define HANDLER(state, name) case state##name:
#define FALL_THROUGH [[fallthrough]]
#define EXPECT_OPERAND            \
    {                             \
        handler = classOf[c[i]];  \
        goto dispatch;            \
    }
#define AFTER_OPERAND                          \
    {                                          \
        handler = classCount + classOf[c[i]];  \
        goto dispatch;                         \
    }
    EXPECT_OPERAND;
dispatch:
    switch (handler) {
#endif

    // An operand is expected: signs, "(" and function names wait for it.
    HANDLER(operand, Number)
        *vt++ = top;
        top = v[i++];
        AFTER_OPERAND;
    HANDLER(operand, Variable)
        *vt++ = top;
        top = x;
        ++i;
        AFTER_OPERAND;
    HANDLER(operand, Open)
        *wt++ = waitingOpen;
        ++i;
        TAKE_OPERAND;
    HANDLER(operand, Minus)
        *wt++ = waitingNegation;
        ++i;
        EXPECT_OPERAND;
    HANDLER(operand, Plus)
        *wt++ = waitingUnaryPlus;
        ++i;
        EXPECT_OPERAND;
    HANDLER(operand, Function) {
        const uint8_t code = c[i];
        const uint8_t next = c[i + 1];
        if (next == tokenNumber || next == tokenVariable) {   // sin x: at once
            *vt++ = top;
            top = applyKeepingLoss(code, next == tokenNumber ? v[i + 1] : x, int(i), losses, probe);
            i += 2;
            AFTER_OPERAND;
        }
        if (next == tokenOpen && (c[i + 2] == tokenVariable || c[i + 2] == tokenNumber) && c[i + 3] == tokenClose) {
            *vt++ = top;   // sin(x), as common: at once too
            top = applyKeepingLoss(code, c[i + 2] == tokenNumber ? v[i + 2] : x, int(i), losses, probe);
            i += 4;
            AFTER_OPERAND;
        }
        position[wt - waiting] = uint8_t(i);
        *wt++ = isSign(next) ? chainEntry(code) : operandEntry(code);
        ++i;
        EXPECT_OPERAND;
    }
    HANDLER(operand, End)
    HANDLER(operand, Close)
    HANDLER(operand, Times)
    HANDLER(operand, Divide)
    HANDLER(operand, Power)
    HANDLER(operand, Other)
        return {0.0, false};

    // After an operand: an operator, a ")", the end, or an operand beside.
    HANDLER(after, Power)
        FOLD_DOWN_TO(waitingPower);
        *wt++ = waitingPower;
        ++i;
        TAKE_OPERAND;
    HANDLER(after, Divide)
        FOLD_DOWN_TO(waitingDivide);
        *wt++ = waitingDivide;
        ++i;
        TAKE_OPERAND;
    HANDLER(after, Number)   // side by side: read as if a "*" stood before it
    HANDLER(after, Variable)
    HANDLER(after, Open)
    HANDLER(after, Function)
        --i;
        FALL_THROUGH;
    HANDLER(after, Times)
        FOLD_DOWN_TO(waitingTimes);
        *wt++ = waitingTimes;
        ++i;
        TAKE_OPERAND;
    HANDLER(after, Minus)
        FOLD_DOWN_TO(waitingMinus);
        *wt++ = waitingMinus;
        ++i;
        TAKE_OPERAND;
    HANDLER(after, Plus)
        FOLD_DOWN_TO(waitingPlus);
        *wt++ = waitingPlus;
        ++i;
        TAKE_OPERAND;
    HANDLER(after, Close)
        FOLD_DOWN_TO(waitingPlus);
        if (wt[-1] != waitingOpen) return {0.0, false};
        --wt;
        ++i;
        AFTER_OPERAND;   // a function waiting for the group folds first
    HANDLER(after, Other)
        return {0.0, false};
    HANDLER(after, End)
        FOLD_DOWN_TO(waitingPlus);
        if (wt[-1] != waitingBottom) return {0.0, false};

#if FORMULA_LABEL_DISPATCH
#pragma GCC diagnostic pop
#else
    }
#endif
#undef HANDLER
#undef FALL_THROUGH
#undef EXPECT_OPERAND
#undef AFTER_OPERAND
#undef FOLD_DOWN_TO
#undef TAKE_OPERAND
    // clang-format on

    if (losses.count != 0) writeLosses(losses, c, int(i));
    if (any(probe)) mathFault = 1;
    return {top, true};
}

// The number of slots of a run whose last index is lastIndex.
int slotCount(int lastIndex, int capacity)
{
    return lastIndex < 0 ? 0 : lastIndex < capacity ? lastIndex + 1 : capacity;
}

}   // namespace

// The token list reduced afresh, x for the variable; a line the grammar
// does not read is a fault.  Returns -f(x).
double evaluateFormula(double x)
{
    uint8_t copy[tokenCapacity + 1];   // the formula copy: its codes and the end
    const int n = slotCount(tokenList.lastIndex, tokenCapacity);
    // A copy of fixed size is a few moves: most lists fit the line's length.
    if (n <= FORMULA_LIMIT) std::memcpy(copy, tokenList.codes, FORMULA_LIMIT);
    else std::memcpy(copy, tokenList.codes, tokenCapacity);
    copy[n] = endCode;
    const Reduction r = sweep(copy, tokenList.values, x);
    if (!r.read) mathFault = 1;
    return -r.value;
}
