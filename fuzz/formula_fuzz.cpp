// A formula line of up to the limit's bytes through the scanner, then the
// evaluator at awkward arguments under the math-fault trap.  No screen:
// this is the engine alone, so it runs fast enough to reach millions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formula.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!installFaultTrap()) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(formulaLimit)) size = formulaLimit;
    char line[128];
    size_t n = 0;
    for (size_t i = 0; i < size && data[i] != 0; i++) line[n++] = static_cast<char>(data[i]);
    line[n] = 0;
    if (!scanFormulaText(line)) return 0;
    // Zeros of both signs, tiny and huge values, the edges of exp and of the
    // integer range, and the ends of the plot's first view.
    static const double xs[] = {0.0, -0.0, 1e-300, 1.0, -1.0, 0.5, 709.79, -745.2, 1e15, 2147483649.0, -10.408, 9.592};
    for (double x : xs) {
        mathFault = 0;
        double y = evaluateFormula(x);
        // Without a fault the value is one a renderer can scale.
        if (mathFault == 0 && y != y) abort();
    }
    return 0;
}
