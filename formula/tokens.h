// tokens.h - the token list, sized by the formula limit.
// Only formula/ and its tests include this header.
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

struct TokenList {
    uint8_t codes[FORMULA_LIMIT];
    double values[FORMULA_LIMIT];
    int16_t lastIndex;   // -1 when empty
    int16_t pairCount;   // number of "(" tokens
};
extern TokenList tokenList;

extern const char functionNames[8][4];   // "???", "cos", ... "sqr"
