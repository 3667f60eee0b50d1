// tokens.h - the token list, sized by the formula limit.
// Only formula/ and its tests include this header.
//
// The token list is what the evaluator reads: the scanner writes a
// function's operand run and power as the groups they stand for
// (sin 2x as sin(2x), sin^2 x as ((sin x)^2)), so the list can hold more
// tokens than the line has characters: at most 9 for the 4 characters of
// a name, "^" and its power.
#pragma once

#include <cstdint>

#ifndef FORMULA_LIMIT
#error "FORMULA_LIMIT is set by the formula library's build"
#endif

enum TokenCode : uint8_t {
    tokenCos = 1,
    tokenSin,
    tokenTan,
    tokenCtg,
    tokenExp,
    tokenLog,
    tokenSqr,
    tokenAbs,
    tokenNumber = 32,
    tokenOpen = 40,
    tokenClose = 41,
    tokenTimes = 42,
    tokenPlus = 43,
    tokenMinus = 45,
    tokenDivide = 47,
    tokenPower = 94,
    tokenVariable = 120,
};

constexpr int tokenCapacity = 3 * FORMULA_LIMIT;

struct TokenList {
    uint8_t codes[tokenCapacity];
    double values[tokenCapacity];
    int16_t lastIndex;   // -1 when empty
    int16_t pairCount;   // number of "(" tokens
};
extern TokenList tokenList;

extern const char functionNames[9][4];   // "???", "cos", ... "sqr", "abs"
