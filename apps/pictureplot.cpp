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

// A page has no command line: the usage is the window programs' alone.
#ifndef __EMSCRIPTEN__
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
        "\n",
        formulaLimit);
    printPlotterKeys("On the formula line (the second text line)",
                     "  + and -, the mouse wheel     zoom in and out (the + and - buttons too)\n");
    std::printf(
        "\n"
        "Any other arguments are ignored.\n"
        "The manual: man pictureplot\n");
}

}   // namespace
#endif

int main(int argc, char** argv)
{
    guardStandardStreams();   // before anything opens a file
    setProgramName("pictureplot");
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
#ifndef __EMSCRIPTEN__
    if (answerOption(argc, argv, printUsage)) return 0;
#endif
#ifdef __EMSCRIPTEN__
    useBrowserBackend();
    onFormulaAccepted = showFormulaInAddress;
#else
    setWindowIcons(windowIcons, int(std::size(windowIcons)));
    useWindowBackend();
#endif
    return pictureMain(argc, argv);
}
