// evaluator.cpp - evaluateFormula and evaluateRun: the reduction of runs.
//
// Groups are reduced innermost first, the leftmost first, each to one
// number; a run without parentheses by a function pass and then the
// operator passes, in the order ^ / * - +, each folding left to right.
// evaluateFormula does all of it in one sweep of the token list with a
// stack of waiting operators (see compileSweep), which brings the same
// operands together as separate passes would: each group is a barrier on
// the stack until its ")", and each function is applied as soon as its
// argument is complete.  The sweep depends on the codes alone, so it is
// made once into a program of steps, and each sample runs that program.
// Only the functions can write (their "TLOSS error" lines); a sample keeps
// them and writes them at its end in the order of the passes, group by
// group in the order of their ")", within a run in the order of the
// function pass.  A line that is not a formula is read again in the
// passes' own order, so that its lines stop where they stop.
// evaluateRun reduces its run by the function pass and then the sweep.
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
#include <cstring>
#include <utility>

Run workRun;

namespace {

using namespace mathops;

constexpr uint8_t operand = tokenNumber;        // a variable becomes a number when copied

bool isFunction(uint8_t c) { return c >= tokenCos && c <= tokenSqr; }
bool isSign(uint8_t c) { return c == tokenPlus || c == tokenMinus; }

[[gnu::always_inline]] inline double applyFunction(uint8_t code, double a, bool& bad)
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

// The "TLOSS error" lines of one sweep, kept in the order they arose with
// the position of the function name, and written at the end of the call in
// the order of the passes (see writeLosses).
struct Losses {
    uint8_t code[FORMULA_LIMIT];
    uint8_t position[FORMULA_LIMIT];
    int count;
};

// A function whose argument has total loss of significance: 0 (ctg: 1/0)
// and a line kept for later.  The caller tests the result, so that the
// fault flag never leaves its register.
[[gnu::cold, gnu::noinline]] double lostFunction(uint8_t code, int position, Losses& losses)
{
    losses.code[losses.count] = code;
    losses.position[losses.count++] = uint8_t(position);
    return code == tokenCtg ? 1.0 / 0.0 : 0.0;
}

// applyFunction, with the line of a total loss kept instead of written.
[[gnu::always_inline]] inline double applyKeepingLoss(uint8_t code, double a, int position, Losses& losses, bool& bad)
{
    if (code <= tokenCtg && std::fabs(a) > totalLossBound) {
        const double r = lostFunction(code, position, losses);
        bad |= faulty(r);
        return r;
    }
    return applyFunction(code, a, bad);
}

// The operator passes ^ / * - + in one sweep.  An operator waits on a
// stack until an operator of its own pass or of a later one arrives, and is
// then folded with its neighbours: every operator meets the same operands
// as in separate left-to-right passes.  A unary minus waits like an
// operator between "/" and "^", so it takes the ^ chain after it; operands
// side by side wait like an operator after "+" that keeps the left one.
// A function before a sign waits like the unary minus, for the same chain;
// any other function takes the operand completed right after it.
// A waiting entry is its pass's rank times 16, plus a function code, so
// that the rank is a plain comparison.
//
// Which operations meet which operands depends on the codes alone, so the
// sweep is made once per token list into a program of steps (compileSweep)
// and each sample runs the program (runProgram): the same operations on
// the same operands in the same order, without re-reading the codes.
constexpr uint8_t stackBottom = 0x00;   // rank 0: never folded
constexpr uint8_t sideBySide = 0x10;
constexpr uint8_t waitingPlus = 0x20;
constexpr uint8_t waitingMinus = 0x30;
constexpr uint8_t waitingTimes = 0x40;
constexpr uint8_t waitingDivide = 0x50;
constexpr uint8_t negation = 0x60;
constexpr uint8_t functionOnChain = 0x60;    // | the function code
constexpr uint8_t waitingPower = 0x70;
constexpr uint8_t functionOnOperand = 0x80;  // | the function code: waits only while its operand is incomplete
constexpr uint8_t foldAll = sideBySide;

// The waiting entry of each binary operator's token code; 0 for the rest.
constexpr std::array<uint8_t, 256> waitingEntry = [] {
    std::array<uint8_t, 256> t{};
    t[tokenPlus] = waitingPlus;
    t[tokenMinus] = waitingMinus;
    t[tokenTimes] = waitingTimes;
    t[tokenDivide] = waitingDivide;
    t[tokenPower] = waitingPower;
    return t;
}();

// A step works on the top of the value stack.  A function's step is its
// token code, its argument the position of its name (for its TLOSS line).
// A binary operator takes its right operand from the stack, or straight
// from x or a token's value (the argument) when that was pushed last.
enum StepCode : uint8_t {
    stepEnd = 8, stepX, stepValue, stepNegate, stepKeepLeft,
    stepPower = 16, stepDivide = 19, stepTimes = 22, stepMinus = 25, stepPlus = 28,
};
constexpr uint8_t fromStack = 0, fromX = 1, fromValue = 2;   // added to a binary step

struct Step {
    uint8_t code;
    uint8_t argument;
};

struct Program {
    Step steps[2 * FORMULA_LIMIT + 2];   // an operand, operator, sign or function each, side by side, the end
};

// Emits the steps of a sweep, counting the operands on the stack so that a
// step never takes more than is there.
struct Emitter {
    Program& program;
    int length = 0;
    int operands = 0;
    bool sound = true;

    void push(uint8_t code, uint8_t argument)
    {
        program.steps[length++] = {code, argument};
        ++operands;
    }
    void unary(uint8_t code, uint8_t argument)
    {
        sound &= operands >= 1;
        program.steps[length++] = {code, argument};
    }
    void binary(uint8_t code)
    {
        if (operands < 2) {   // never in a sweep; the program is not run
            sound = false;
            return;
        }
        --operands;
        Step& last = program.steps[length - 1];
        if (last.code == stepX) last.code = uint8_t(code + fromX);
        else if (last.code == stepValue) last.code = uint8_t(code + fromValue);
        else program.steps[length++] = {uint8_t(code + fromStack), 0};
    }
    void keepLeft()
    {
        sound &= operands >= 2;
        --operands;
        program.steps[length++] = {stepKeepLeft, 0};
    }
};

// The steps of folding the waiting entries of rank at least that of `entry`.
template <bool withFunctions>
void foldDownTo(uint8_t entry, const uint8_t* waiting, const uint8_t* position, int& top, Emitter& e)
{
    const uint8_t least = entry & 0xF0;
    for (uint8_t op; (op = waiting[top - 1]) >= least;) {
        --top;
        // A negation or a function has only its one operand below it.
        if (withFunctions && (op & 7)) {
            e.unary(op & 7, position[top]);
            continue;
        }
        switch (op) {
        case negation: e.unary(stepNegate, 0); break;
        case waitingPower: e.binary(stepPower); break;
        case waitingDivide: e.binary(stepDivide); break;
        case waitingTimes: e.binary(stepTimes); break;
        case waitingMinus: e.binary(stepMinus); break;
        case waitingPlus: e.binary(stepPlus); break;
        default: e.keepLeft(); break;   // side by side: the left one stays
        }
    }
}

// The steps of the functions waiting for the operand just completed.
void operandComplete(const uint8_t* waiting, const uint8_t* position, int& top, Emitter& e)
{
    for (uint8_t op; (op = waiting[top - 1]) >= functionOnOperand;) {
        --top;
        e.unary(op & 7, position[top]);
    }
}

// The program of a run's sweep, the variable pushing x and a number its
// value; false when the run is not a formula (an operator without an
// operand on a side it needs, nothing, an empty group or a ")" before its
// "(").  A group waits as a barrier that only its ")" removes, so it is
// reduced to one operand exactly as if it had been reduced first.  Only
// the sweep with functions looks for them.  Each round reads what stands
// before an operand, the operand, and what follows it up to the next
// operator.
template <bool withFunctions>
bool compileSweep(const uint8_t* c, int n, Program& program)
{
    if (n <= 0) return false;
    uint8_t waiting[2 * FORMULA_LIMIT + 1];   // "(" after an operand waits twice
    uint8_t position[2 * FORMULA_LIMIT + 1];  // of a waiting function's name
    Emitter e{program};
    waiting[0] = stackBottom;
    int top = 1;
    int depth = 0;
    int i = 0;
    for (;;) {
        // Signs, "(" and function names, up to the operand.
        uint8_t code;
        while ((code = c[i]) != operand && code != tokenVariable) {
            if (code == tokenOpen) {
                waiting[top++] = stackBottom;
                ++depth;
            } else if (withFunctions && isFunction(code)) {
                position[top] = uint8_t(i);
                waiting[top++] = (i + 1 < n && isSign(c[i + 1]) ? functionOnChain : functionOnOperand) | code;
            } else if (code == tokenMinus) {
                waiting[top++] = negation;
            } else if (code != tokenPlus) {   // a unary plus changes nothing
                return false;
            }
            if (++i == n) return false;
        }
        if (code == tokenVariable) e.push(stepX, 0);
        else e.push(stepValue, uint8_t(i));
        if (withFunctions) operandComplete(waiting, position, top, e);
        // Closing parentheses, then an operator or what stands beside.
        while (++i < n && (code = c[i]) == tokenClose) {
            if (depth == 0) return false;
            foldDownTo<withFunctions>(foldAll, waiting, position, top, e);
            --top;
            --depth;
            if (withFunctions) operandComplete(waiting, position, top, e);
        }
        if (i == n) break;
        const uint8_t entry = waitingEntry[code];
        if (entry != 0) {   // a binary operator
            foldDownTo<withFunctions>(entry, waiting, position, top, e);
            waiting[top++] = entry;
            if (++i == n) return false;
        } else {   // 2x, 2(3), 2sin x: what starts here stands beside
            foldDownTo<withFunctions>(foldAll, waiting, position, top, e);
            waiting[top++] = sideBySide;
        }
    }
    if (depth != 0) return false;
    foldDownTo<withFunctions>(foldAll, waiting, position, top, e);
    program.steps[e.length] = {stepEnd, 0};
    return e.sound && e.operands == 1;
}

// Runs a program with x and the values of its run; returns the one value
// left.  The top of the stack stays in a register.  Each step jumps to the
// next by its own indirect jump (GNU labels as values): with one shared
// jump, as a switch in a loop makes, the processor mispredicts the next
// step of a long formula so often that this costs more than its arithmetic.
// `fault` is set when the sample faults.
double runProgram(const Step* s, const double* values, double x, bool& fault, Losses& losses)
{
    FaultProbe probe;
    static void* const next[32] = {
        &&end, &&cosine, &&sine, &&tangent, &&cotangent, &&exponential, &&logarithm, &&root,
        &&end, &&pushX, &&pushValue, &&negate, &&keepLeft, &&end, &&end, &&end,
        &&powerStack, &&powerX, &&powerValue, &&divideStack, &&divideX, &&divideValue,
        &&timesStack, &&timesX, &&timesValue, &&minusStack, &&minusX, &&minusValue,
        &&plusStack, &&plusX, &&plusValue, &&end,
    };
    double stack[FORMULA_LIMIT + 2];   // the first push stores the empty top
    double* below = stack;
    double top = 0.0;
#define NEXT goto *next[(++s)->code & 31]
#define BINARY_STEPS(name, operation)                                               \
    name##Stack: top = operation(*--below, top, probe); NEXT;                       \
    name##X: top = operation(top, x, probe); NEXT;                                  \
    name##Value: top = operation(top, values[s->argument], probe); NEXT;
#define FUNCTION_STEP(label, code) \
    label: top = applyKeepingLoss(code, top, s->argument, losses, probe.flag); NEXT;

    goto *next[s->code & 31];
pushX: *below++ = top; top = x; NEXT;
pushValue: *below++ = top; top = values[s->argument]; NEXT;
negate: top = -top; NEXT;
keepLeft: top = *--below; NEXT;
BINARY_STEPS(power, power)
BINARY_STEPS(divide, divide)
BINARY_STEPS(times, times)
BINARY_STEPS(minus, minus)
BINARY_STEPS(plus, plus)
FUNCTION_STEP(cosine, tokenCos)
FUNCTION_STEP(sine, tokenSin)
FUNCTION_STEP(tangent, tokenTan)
FUNCTION_STEP(cotangent, tokenCtg)
FUNCTION_STEP(exponential, tokenExp)
FUNCTION_STEP(logarithm, tokenLog)
FUNCTION_STEP(root, tokenSqr)
end:
    fault = any(probe);
    return top;
#undef FUNCTION_STEP
#undef BINARY_STEPS
#undef NEXT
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
    Program program;
    if (n <= 0 || !compileSweep<false>(c, n, program)) return false;
    Losses none;   // a run without functions has no line to keep
    bool fault;
    result = runProgram(program.steps, v, 0.0, fault, none);
    bad |= fault;
    return true;
}

// The program of the token list, made again only when its codes change:
// the values are read from the list at each sample.
struct CompiledFormula {
    uint8_t codes[FORMULA_LIMIT];
    int count = -1;           // never a token list's: nothing compiled yet
    bool hasFunction = false;
    bool isFormula = false;   // false: the line is read the slow way
    Program program;
};
CompiledFormula compiled;

[[gnu::noinline]] void compileTokenList(int count)
{
    std::memcpy(compiled.codes, tokenList.codes, sizeof compiled.codes);
    compiled.count = count;
    compiled.hasFunction = tokenList.hasFunction;
    compiled.isFormula = tokenList.hasFunction ? compileSweep<true>(tokenList.codes, count, compiled.program)
                                               : compileSweep<false>(tokenList.codes, count, compiled.program);
}

const CompiledFormula& compiledTokenList(int count)
{
    // Word by word: a call of memcmp would cost as much as a short formula.
    uint64_t differ = 0;
    for (size_t k = 0; k + 8 <= sizeof compiled.codes; k += 8) {
        uint64_t a, b;
        std::memcpy(&a, compiled.codes + k, 8);
        std::memcpy(&b, tokenList.codes + k, 8);
        differ |= a ^ b;
    }
    for (size_t k = sizeof compiled.codes / 8 * 8; k < sizeof compiled.codes; ++k) differ |= compiled.codes[k] ^ tokenList.codes[k];
    if (differ != 0 || compiled.count != count || compiled.hasFunction != tokenList.hasFunction) compileTokenList(count);
    return compiled;
}

double faulted()
{
    mathFault = 1;
    return 0.0;
}

// The position's reduction in the order of the passes: the group around
// it, counted by its ")" among all of them, or the whole line last.
int reductionOf(int position, int count)
{
    int closes = 0, depth = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t code = tokenList.codes[i];
        closes += code == tokenClose;
        if (i <= position) continue;
        if (code == tokenOpen) ++depth;
        else if (code == tokenClose && depth-- == 0) return closes;
    }
    return closes + 1;
}

// Writes the kept lines as the passes would have: by reduction, and within
// one in the order they arose (a function's argument is complete only
// after the functions inside it, as in the function pass).
[[gnu::cold, gnu::noinline]] void writeLosses(Losses& losses, int count)
{
    int order[FORMULA_LIMIT];
    for (int k = 0; k < losses.count; ++k) {
        order[k] = reductionOf(losses.position[k], count);
        for (int j = k; j > 0 && order[j - 1] > order[j]; --j) {
            std::swap(order[j - 1], order[j]);
            std::swap(losses.code[j - 1], losses.code[j]);
            std::swap(losses.position[j - 1], losses.position[j]);
        }
    }
    for (int k = 0; k < losses.count; ++k)
        mathErrorHook(mathTotalLoss, functionNames[losses.code[k] == tokenCtg ? uint8_t(tokenTan) : losses.code[k]]);
}

// The passes as written: copies the token list with x for the variable,
// reducing each group as its ")" arrives, then what is left.  For lines
// that are not formulas, whose lines must stop where the passes stop.
[[gnu::noinline]] double evaluateInPassOrder(double x)
{
    uint8_t c[FORMULA_LIMIT];
    double v[FORMULA_LIMIT];
    int groupStart[FORMULA_LIMIT];
    bool outerHasFunction[FORMULA_LIMIT];
    int depth = 0, top = 0;
    bool hasFunction = false, bad = false;

    const int count = tokenList.lastIndex < FORMULA_LIMIT ? tokenList.lastIndex + 1 : FORMULA_LIMIT;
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

} // namespace

// The token list's program run with x; a line that is not a formula is a
// fault, or read the slow way when it has functions (their lines).
// Returns -f(x).
double evaluateFormula(double x)
{
    const int count = tokenList.lastIndex < FORMULA_LIMIT ? tokenList.lastIndex + 1 : FORMULA_LIMIT;
    const CompiledFormula& f = compiledTokenList(count);
    if (!f.isFormula) return f.hasFunction ? evaluateInPassOrder(x) : faulted();
    Losses losses;
    losses.count = 0;
    bool fault;
    const double result = runProgram(f.program.steps, tokenList.values, x, fault, losses);
    if (losses.count != 0) writeLosses(losses, count);
    if (fault) mathFault = 1;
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
