// options.cpp - --help and --version.
#include "options.h"

#include "streams.h"

#include <cstdio>
#include <cstring>

bool answerOption(int argc, char** argv, void (*printUsage)())
{
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (funcplot) %s\n", programName(), FUNCPLOT_VERSION);
        return true;
    }
    return false;
}

void printPlotterKeys(const char* formulaLine, const char* zoomKeys)
{
    std::printf(
        "%s:\n"
        "  typing, Backspace, Delete    edit the formula\n"
        "  Left, Right, Home, End       move the insertion point\n"
        "  Up, Down                     the lines typed before in this run\n"
        "  Enter                        draw the formula\n"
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
