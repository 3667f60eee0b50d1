// options.cpp - --help and --version.
#include "options.h"

#include "streams.h"

#include <cstdio>
#include <cstring>

// Exactly one argument is needed, so argv[1] is sure to exist; "--help extra" has argc 3 and gives
// false, left to the caller.
bool answerOption(int argc, char** argv, void (*printUsage)())
{
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        // The programs call setProgramName before answerOption, so that this name is already set
        // here.
        std::printf("%s (funcplot) %s\n", programName(), FUNCPLOT_VERSION);
        return true;
    }
    return false;
}

void printPlotterKeys(const char* formulaLine, const char* zoomKeys)
{
    std::printf(
        "The formula:\n"
        "  + - * / ^ and ( )            / before *, - before +, 2^3^2 is 64\n"
        "  2x, x(x-1), 2 sin x          side by side: products (not 2 3: write 2*3)\n"
        "  sin cos tan ctg exp abs      functions; log or ln; sqr or sqrt\n"
        "  sin 2x, sin^2 x, sin x^2     sin(2x), (sin x)^2, (sin x)^2\n"
        "  pi, 1.5, .5, x               numbers (a point, not a comma); any one\n"
        "                               letter is the variable, e too: e^x is exp(x)\n"
        "  x\u00b2 \u03c0 \u00d7 \u00f7 \u2212                   typed, pasted or in a link: x^2 pi * / -\n"
        "%s:\n"
        "  typing, Backspace, Delete    edit the formula\n"
        "  Ctrl+V, Shift+Insert         paste\n"
        "  Left, Right, Home, End       move the insertion point\n"
        "  Up, Down                     the lines typed before in this run\n"
        "  Enter                        draw the formula, or say why it cannot\n"
        "While a formula is shown:\n"
        "  arrow keys                   pan one unit\n"
        "%s"
        "  a mouse button at an edge    pan that way while held\n"
        "  the mouse over the plot      a cross-hair, its X and Y in the readout\n"
        "  T                            trace: the cross-hair on the curve, Y as f(X)\n"
        "  Enter, NEW                   type a new formula\n"
        "  Esc, EXIT                    quit\n"
        "In the window at any time:\n"
        "  Alt+Enter                    full screen and back\n"
        "  Print Screen, Ctrl+F5        save the screen as a PNG in the current folder\n"
        "  closing the window           quit\n",
        formulaLine, zoomKeys);
}
