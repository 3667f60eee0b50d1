// scanner.cpp - the check and scan of the typed line into the token list.
#include "device.h"
#include "formula.h"
#include "tokens.h"

#include <cstdlib>
#include <cstring>

TokenList tokenList;

const char functionNames[8][4] = {"???", "cos", "sin", "tan", "ctg", "exp", "log", "sqr"};

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTokenChar(char c) { return c != '\0' && std::strchr("+-*/^()", c) != nullptr; }
bool isAllowed(char c) { return isLetter(c) || isDigit(c) || isTokenChar(c) || c == '.' || c == ' '; }

// The value of a number run of digits and at most one point (".5" is 0.5,
// "5." is 5).
double numberValue(const char* run, int length)
{
    char digits[FORMULA_LIMIT + 1];
    int n = 0;
    for (int i = 0; i < length && n < FORMULA_LIMIT; ++i) digits[n++] = run[i];
    digits[n] = '\0';
    return std::strtod(digits, nullptr);
}

// Scans formulaText into tokenList; the list stays empty unless the line
// passes every check.
bool scanLine()
{
    TokenList& list = tokenList;
    list.lastIndex = -1;
    list.pairCount = 0;
    char* s = formulaText;

    for (char* p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    for (const char* p = s; *p; ++p)
        if (!isAllowed(*p)) return false;

    int count = 0, opens = 0, closes = 0;
    char variable = '\0';
    auto append = [&](uint8_t code) -> bool {
        if (count >= FORMULA_LIMIT) return false;   // every token takes a character: never
        list.codes[count++] = code;
        return true;
    };
    for (int p = 0; s[p];) {
        const char c = s[p];
        if (isTokenChar(c)) {
            if (!append(uint8_t(c))) return false;
            opens += c == '(';
            closes += c == ')';
            ++p;
        } else if (isDigit(c) || c == '.') {
            // A stretch of digits and points is a number when it holds a
            // digit; a second point makes it no number, and the line is
            // rejected rather than read as something else (2.5.3 is not 2.5).
            int end = p, digits = 0, points = 0;
            for (; isDigit(s[end]) || s[end] == '.'; ++end) {
                digits += isDigit(s[end]);
                points += s[end] == '.';
            }
            if (digits > 0) {
                if (points > 1 || !append(tokenNumber)) return false;
                list.values[count - 1] = numberValue(s + p, end - p);
            }
            p = end;
        } else if (isLetter(c)) {
            int end = p;
            while (isLetter(s[end])) ++end;
            const int length = end - p;
            if (length == 2 || length > 3) return false;
            uint8_t code = tokenVariable;
            if (length == 3) {
                for (int k = 1; k < 8; ++k) {
                    if (std::memcmp(s + p, functionNames[k], 3) == 0) {
                        code = uint8_t(k);
                        break;
                    }
                }
            }
            if (code == tokenVariable) {
                if (variable == '\0') variable = c;
                else if (variable != c) return false;
            }
            if (!append(code)) return false;
            p = end;
        } else {
            ++p;   // a space: ends a run, no token
        }
    }
    if (opens != closes) return false;
    list.pairCount = int16_t(opens);
    list.lastIndex = int16_t(count - 1);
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

// Asks for lines until one is accepted; a rejected line shows no message.
void scanFormula()
{
    do readFormulaLine();
    while (!scanFormulaText(formulaText));
    if (onFormulaAccepted) onFormulaAccepted(formulaText);
}
