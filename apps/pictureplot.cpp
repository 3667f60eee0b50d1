// pictureplot - the picture edition in its window (on a page in the web build).
#include <csignal>
#include <cstdio>
#include <iterator>

#include "device.h"
#include "formula.h"
#include "options.h"
#include "picture.h"
#include "streams.h"
#ifdef __EMSCRIPTEN__
#include "browser.h"
#else
#include "window.h"
#include "windowicon.h"   // drawn by makeicon at build time
#endif

namespace {

void printUsage()
{
    std::printf(
        "Usage: pictureplot\n"
        "       pictureplot --help | --version\n"
        "\n"
        "Plots y = f(x) on a 640 x 350, 16-colour screen in a window, its decoration\n"
        "read from function.dat (in the current folder, else the installed one): type\n"
        "a formula of up to %d characters, such as sin(x)/x or 2^x-3, and press Enter.\n"
        "\n"
        "At the y= prompt:\n"
        "  typing, Backspace, Delete    edit the formula\n"
        "  Left, Right, Home, End       move the insertion point\n"
        "  Up, Down                     the lines typed before in this run\n"
        "  Enter                        draw the formula\n"
        "While a formula is shown:\n"
        "  arrow keys                   pan one unit\n"
        "  + and -, the mouse wheel     zoom in and out (the + and - buttons too)\n"
        "  a mouse button at an edge    pan that way while held\n"
        "  the mouse over the plot      a cross-hair, its X and Y in the readout\n"
        "  Enter, NEW                   type a new formula\n"
        "  Esc, EXIT                    quit\n"
        "In the window at any time:\n"
        "  Alt+Enter                    full screen and back\n"
        "  Print Screen, Ctrl+F5        save the screen as a PNG in the current folder\n"
        "  closing the window           quit\n"
        "\n"
        "Any other arguments are ignored.\n"
        "The manual: man pictureplot\n",
        formulaLimit);
}

}   // namespace

int main(int argc, char** argv)
{
    guardStandardStreams();   // before anything opens a file
    setProgramName("pictureplot");
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
    if (answerOption(argc, argv, printUsage)) return 0;
#ifdef __EMSCRIPTEN__
    useBrowserBackend();
#else
    setWindowIcons(windowIcons, int(std::size(windowIcons)));
    useWindowBackend();
#endif
    return pictureMain(argc, argv);
}
