// scanner.cpp - the check and scan of the typed line into the token list.
//
// A line is read in three steps: its characters are checked, its runs made
// into tokens (with where each stood), and the tokens parsed by the
// evaluator's grammar (see evaluator.cpp) with the textbook's reading of
// functions added.  A line that fails a step is refused with a reason and
// the index of its first character at fault.  The parse writes the token
// list, spelling out as groups what the evaluator would read otherwise:
//
//   function := name ["^" (number | group)] first {operand}
//   first    := sign {sign} primary {"^" {sign} primary} | primary
//   operand  := number | variable | group       (side by side after first)
//
// A function's operand runs over the operands side by side after its first
// one, unless that one ends with ")": sin 2x is written sin(2x), sin(x)x
// stays (sin x)x.  A power before the operand is written after it, and
// the whole as one group: sin^2 x is ((sin x)^2).  Every other line keeps
// its tokens as the characters give them.
#include "formula.h"
#include "tokens.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

TokenList tokenList;
FormulaRefusal formulaRefusal;

const char functionNames[9][4] = {"???", "cos", "sin", "tan", "ctg", "exp", "log", "sqr", "abs"};

namespace {

constexpr double pi = 3.141592653589793;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTokenChar(char c) { return c != '\0' && std::strchr("+-*/^()", c) != nullptr; }
bool isAllowed(char c) { return isLetter(c) || isDigit(c) || isTokenChar(c) || c == '.' || c == ' '; }
bool isFunction(uint8_t c) { return c >= tokenCos && c <= tokenAbs; }
bool isSign(uint8_t c) { return c == tokenPlus || c == tokenMinus; }
bool isOperator(uint8_t c) { return isSign(c) || c == tokenTimes || c == tokenDivide || c == tokenPower; }
bool startsOperand(uint8_t c) { return c == tokenNumber || c == tokenVariable || c == tokenOpen || isFunction(c); }
bool startsTerm(uint8_t c) { return startsOperand(c) || isSign(c); }

// The names other than a variable's, in lower case; the longest first
// where one begins another.
struct Name {
    const char* text;
    uint8_t code;   // a function's, or tokenNumber for pi
};
constexpr Name names[] = {
    {"sqrt", tokenSqr}, {"cos", tokenCos}, {"sin", tokenSin}, {"tan", tokenTan}, {"ctg", tokenCtg},   {"exp", tokenExp},
    {"log", tokenLog},  {"sqr", tokenSqr}, {"abs", tokenAbs}, {"ln", tokenLog},  {"pi", tokenNumber},
};

// The name that the length letters at s spell, null if none.
const Name* nameOf(const char* s, int length)
{
    for (const Name& n : names)
        if (int(std::strlen(n.text)) == length && std::memcmp(s, n.text, size_t(length)) == 0) return &n;
    return nullptr;
}

// A token as typed: its code and value, and the characters it came from.
struct Source {
    uint8_t code;
    double value;
    uint8_t at, length;
};

// Refuses the line: the reason and where; false, for the callers to return.
bool refuse(int at, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool refuse(int at, const char* format, ...)
{
    formulaRefusal.at = at;
    va_list args;
    va_start(args, format);
    std::vsnprintf(formulaRefusal.reason, sizeof formulaRefusal.reason, format, args);
    va_end(args);
    return false;
}

// An unsigned integer of up to 384 bits, little-endian 32-bit words: room
// for a run's digits (10^60 < 2^200) shifted by the 2^256 a quotient of 53
// bits may need.
struct Big {
    uint32_t w[12];
};
static_assert(FORMULA_LIMIT <= 90, "a number run of the line's length fits in Big, shifted");

int bitLength(const Big& a)
{
    for (int i = 11; i >= 0; --i)
        if (a.w[i]) return 32 * i + 32 - __builtin_clz(a.w[i]);
    return 0;
}

// a * 2^k (k >= 0; the bits past the top are never set here).
Big shifted(const Big& a, int k)
{
    Big r{};
    const int words = k / 32, bits = k % 32;
    for (int i = 11; i >= words; --i) {
        uint64_t v = uint64_t(a.w[i - words]) << bits;
        if (bits && i - words > 0) v |= a.w[i - words - 1] >> (32 - bits);
        r.w[i] = uint32_t(v);
    }
    return r;
}

int compare(const Big& a, const Big& b)
{
    for (int i = 11; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// a -= b, where b <= a.
void subtract(Big& a, const Big& b)
{
    uint64_t borrow = 0;
    for (int i = 0; i < 12; ++i) {
        const uint64_t d = uint64_t(a.w[i]) - b.w[i] - borrow;
        a.w[i] = uint32_t(d);
        borrow = d >> 63;
    }
}

// a = a * m + add.
void multiplyAdd(Big& a, uint32_t m, uint32_t add)
{
    uint64_t carry = add;
    for (uint32_t& word : a.w) {
        carry += uint64_t(word) * m;
        word = uint32_t(carry);
        carry >>= 32;
    }
}

// The value of a number run of digits and at most one point (".5" is 0.5,
// "5." is 5): the double nearest to it, ties to even, as strtod gives (the
// C library's would bring its long double arithmetic into the pages).  The
// digits make an integer n over 10^f; the quotient n 2^s / 10^f with 53
// bits, rounded by its remainder, is the value times 2^s.  A run of the
// line's length is far inside the range of normal doubles.
double numberValue(const char* run, int length)
{
    Big n{}, d{};
    d.w[0] = 1;
    uint64_t small = 0;   // n while it has at most 15 digits
    int digits = 0, fraction = 0;
    bool point = false;
    for (int i = 0; i < length; ++i) {
        if (run[i] == '.') {
            point = true;
            continue;
        }
        multiplyAdd(n, 10, uint32_t(run[i] - '0'));
        if (point) multiplyAdd(d, 10, 0), ++fraction;
        if (digits || run[i] != '0') ++digits;
        if (digits <= 15) small = small * 10 + uint64_t(run[i] - '0');
    }
    // Both exact, so one division rounds as the whole would.
    constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits <= 15 && fraction <= 22) return double(small) / tens[fraction];
    // The bit lengths put n 2^s / d in (2^52, 2^54); one step down when
    // it is past 2^53.
    int s = 53 - (bitLength(n) - bitLength(d));
    Big top = s >= 0 ? shifted(n, s) : n, under = s >= 0 ? d : shifted(d, -s);
    if (compare(top, shifted(under, 53)) >= 0) {
        --s;
        if (s >= 0) top = shifted(n, s);
        else under = shifted(d, -s);
    }
    uint64_t q = 0;
    for (int bit = 52; bit >= 0; --bit) {
        const Big part = shifted(under, bit);
        if (compare(top, part) >= 0) subtract(top, part), q |= uint64_t(1) << bit;
    }
    // top is now the remainder: above half of under rounds up, half to even.
    const int half = compare(shifted(top, 1), under);
    if (half > 0 || (half == 0 && (q & 1))) ++q;   // 2^53 stays exact
    return std::ldexp(double(q), -s);
}

// The reason for a run of letters that names nothing: a name and a letter
// (or a second name) written together get the spaced spelling as a hint.
bool refuseName(const char* s, int at, int length)
{
    for (int split = length - 1; split >= 2; --split) {
        if (!nameOf(s + at, split)) continue;
        const int rest = length - split;
        if (rest == 1 || nameOf(s + at + split, rest))
            return refuse(at, "%.*s %.*s?", split, s + at, rest, s + at + split);
    }
    return refuse(at, "unknown name: %.*s", length > 20 ? 20 : length, s + at);
}

// Makes the line's tokens, with where they stood; false if a character, a
// name, a number or a variable refuses it.
bool makeTokens(const char* s, Source* tokens, int& count)
{
    for (int p = 0; s[p]; ++p) {
        if (isAllowed(s[p])) continue;
        if (s[p] == ',') return refuse(p, "use a point: 1.5");
        return refuse(p, "unknown character");
    }
    count = 0;
    char variable = '\0';
    bool numberBefore = false;   // the token before is a number typed in digits
    for (int p = 0; s[p];) {
        const char c = s[p];
        Source t{0, 0.0, uint8_t(p), 1};
        if (isTokenChar(c)) {
            t.code = uint8_t(c);
            ++p;
        } else if (isDigit(c) || c == '.') {
            // A stretch of digits and points is a number when it holds a
            // digit; a second point makes it no number, and the line is
            // refused rather than read as something else (2.5.3 is not 2.5).
            int end = p, digits = 0, secondPoint = -1, points = 0;
            for (; isDigit(s[end]) || s[end] == '.'; ++end) {
                digits += isDigit(s[end]);
                if (s[end] == '.' && ++points == 2) secondPoint = end;
            }
            if (digits == 0) {
                p = end;
                continue;
            }
            if (secondPoint >= 0) return refuse(secondPoint, "a second point in a number");
            // A number run broken by a space is a typo far more often than
            // a product; a function's power may stand before its operand.
            const bool power = count >= 3 && tokens[count - 2].code == tokenPower && isFunction(tokens[count - 3].code);
            if (numberBefore && !power) return refuse(p, "two numbers side by side");
            t = {tokenNumber, numberValue(s + p, end - p), uint8_t(p), uint8_t(end - p)};
            p = end;
        } else if (isLetter(c)) {
            int end = p;
            while (isLetter(s[end])) ++end;
            const int length = end - p;
            const Name* name = nameOf(s + p, length);
            if (name) {
                t = {name->code, name->code == tokenNumber ? pi : 0.0, uint8_t(p), uint8_t(length)};
            } else if (length == 1 || length == 3) {
                if (variable == '\0') variable = c;
                if (variable != c) {
                    if (variable == 'e' || c == 'e') return refuse(p, "e is a variable here: exp(x) is e^x");
                    return refuse(p, "two variables, %c and %c", variable, c);
                }
                t = {tokenVariable, 0.0, uint8_t(p), uint8_t(length)};
            } else {
                return refuseName(s, p, length);
            }
            p = end;
        } else {
            ++p;   // a space: ends a run, no token
            continue;
        }
        numberBefore = t.code == tokenNumber && isDigit(s[t.at] == '.' ? s[t.at + 1] : s[t.at]);
        tokens[count++] = t;   // every token takes a character: never more than the line's
    }
    return true;
}

// Each ")" closes a "(" before it; the first one that does not, or the
// first "(" left open, refuses the line.
bool checkParentheses(const Source* tokens, int count)
{
    int open[FORMULA_LIMIT];
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        if (tokens[i].code == tokenOpen) open[depth++] = i;
        else if (tokens[i].code == tokenClose && depth-- == 0) return refuse(tokens[i].at, ") without its (");
    }
    if (depth > 0) return refuse(tokens[open[0]].at, "( without its )");
    return true;
}

// The parse of the tokens into the token list.
struct Parse {
    const char* text;
    const Source* tokens;
    int count;
    int i;   // the next token
    TokenList& out;
    int written;

    uint8_t peek() const { return i < count ? tokens[i].code : uint8_t(0); }
    const Source& token(int k) const { return tokens[k]; }

    bool emit(uint8_t code, double value = 0.0)
    {
        if (written >= tokenCapacity) return refuse(0, "too long");   // never: see tokens.h
        out.codes[written] = code;
        out.values[written] = value;
        ++written;
        return true;
    }
    bool take()   // emits the next token as it is
    {
        const Source& t = tokens[i++];
        return emit(t.code, t.value);
    }
    // The reason for a token that lacks its operand.
    bool lacking(int k)
    {
        const Source& t = tokens[k];
        return refuse(t.at, "%.*s without its operand", int(t.length), text + t.at);
    }
    // Moves the written tokens from..to-1 to the end.
    void moveToEnd(int from, int to)
    {
        uint8_t codes[tokenCapacity];
        double values[tokenCapacity];
        const int n = to - from;
        std::memcpy(codes, out.codes + from, size_t(n));
        std::memcpy(values, out.values + from, size_t(n) * sizeof(double));
        std::memmove(out.codes + from, out.codes + to, size_t(written - to));
        std::memmove(out.values + from, out.values + to, size_t(written - to) * sizeof(double));
        std::memcpy(out.codes + written - n, codes, size_t(n));
        std::memcpy(out.values + written - n, values, size_t(n) * sizeof(double));
    }
    // Opens a group at written token `at`: the tokens from there move on one.
    bool openAt(int at)
    {
        if (!emit(tokenOpen)) return false;
        moveToEnd(at, written - 1);
        return true;
    }

    bool expression();
    bool term();
    bool primary();
    bool function();
};

// Terms, each after an operator or side by side, up to ")" or the end.
bool Parse::expression()
{
    for (;;) {
        if (!term()) return false;
        const uint8_t c = peek();
        if (isOperator(c)) {
            const int op = i;
            if (!take()) return false;
            if (!startsTerm(peek())) return lacking(op);
        } else if (!startsOperand(c)) {
            return true;
        }
    }
}

// Signs, then a primary.
bool Parse::term()
{
    int sign = -1;
    while (isSign(peek())) {
        sign = i;
        if (!take()) return false;
    }
    if (startsOperand(peek())) return primary();
    return lacking(sign >= 0 ? sign : i < count ? i : count - 1);   // an operator where a term starts
}

bool Parse::primary()
{
    const uint8_t c = peek();
    if (isFunction(c)) return function();
    if (c != tokenOpen) return take();
    if (i + 1 < count && tokens[i + 1].code == tokenClose) return refuse(tokens[i].at, "empty parentheses");
    if (!take() || !expression()) return false;
    return take();   // the ")", which checkParentheses has matched
}

bool Parse::function()
{
    const int name = i++;
    const Source& f = tokens[name];
    int powerFrom = -1, powerTo = -1;
    if (peek() == tokenPower) {
        ++i;
        const uint8_t p = peek();
        if (p == tokenMinus)
            return refuse(tokens[i].at, "%.*s^-1 is unclear: write 1/%.*s x", int(f.length), text + f.at, int(f.length),
                          text + f.at);
        if (p != tokenNumber && p != tokenOpen)
            return refuse(i < count ? tokens[i].at : tokens[i - 1].at, "%.*s^ takes a number: %.*s^2 x", int(f.length),
                          text + f.at, int(f.length), text + f.at);
        if (!emit(tokenOpen) || !emit(tokenOpen)) return false;
        powerFrom = written;
        if (!primary()) return false;
        powerTo = written;
    }
    if (!startsTerm(peek())) return lacking(name);
    if (!emit(f.code)) return false;
    const int first = written;
    bool signed_ = false;
    while (isSign(peek())) {
        signed_ = true;
        if (!take()) return false;
    }
    if (!startsOperand(peek())) return lacking(i - 1);
    if (!primary()) return false;
    while (signed_ && peek() == tokenPower) {   // a sign takes the ^ chain after it
        const int op = i;
        if (!take()) return false;
        if (!startsTerm(peek())) return lacking(op);
        while (isSign(peek()))
            if (!take()) return false;
        if (!startsOperand(peek())) return lacking(i - 1);
        if (!primary()) return false;
    }
    // The operands side by side after the first join it, unless it ends
    // with ")": the parentheses then close the operand.
    if (tokens[i - 1].code != tokenClose) {
        bool run = false;
        while (peek() == tokenNumber || peek() == tokenVariable || peek() == tokenOpen) {
            if (!run && !openAt(first)) return false;
            run = true;
            if (!primary()) return false;
        }
        if (run && !emit(tokenClose)) return false;
    }
    if (powerFrom < 0) return true;
    if (!emit(tokenClose) || !emit(tokenPower)) return false;
    moveToEnd(powerFrom, powerTo);
    return emit(tokenClose);
}

// Scans formulaText into tokenList; the list stays empty unless the line
// passes every check.
bool scanLine()
{
    TokenList& list = tokenList;
    list.lastIndex = -1;
    list.pairCount = 0;
    formulaRefusal.at = 0;
    formulaRefusal.reason[0] = '\0';
    char* s = formulaText;

    for (char* p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    Source tokens[FORMULA_LIMIT];
    int count = 0;
    if (!makeTokens(s, tokens, count) || !checkParentheses(tokens, count)) return false;
    Parse parse{s, tokens, count, 0, list, 0};
    if (count > 0 && !parse.expression()) return false;
    int opens = 0;
    for (int k = 0; k < parse.written; ++k) opens += list.codes[k] == tokenOpen;
    list.pairCount = int16_t(opens);
    list.lastIndex = int16_t(parse.written - 1);
    return true;
}

}   // namespace

bool scanFormulaText(const char* text)
{
    if (text != formulaText) {
        int n = 0;
        while (n < formulaLimit && text[n]) {
            formulaText[n] = text[n];
            ++n;
        }
        formulaText[n] = '\0';
    }
    return scanLine();
}

void (*onFormulaAccepted)(const char* text);

// Asks for lines until one is accepted; a refused line stays on the line,
// its reason beside it, for the next attempt.
void scanFormula()
{
    if (onFormulaAccepted) onFormulaAccepted(nullptr);
    readFormulaLine();
    while (!scanFormulaText(formulaText)) readRefusedLine(formulaRefusal.at, formulaRefusal.reason);
    if (onFormulaAccepted) onFormulaAccepted(formulaText);
}
