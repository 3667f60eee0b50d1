// panelplot.cpp - main of panelplot and panelplot30 (PROGRAM_NAME tells them
// apart; the formula limit comes from the formula library linked in).
#include <csignal>
#include <cstdio>
#include <iterator>

#include "device.h"
#include "formula.h"
#include "options.h"
#include "panel.h"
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

// --help: in English, unlike the banner that any other argument prints.
void printUsage()
{
    std::printf(
        "Usage: %1$s\n"
        "       %1$s --help | --version\n"
        "\n"
        "Plots y = f(x) on a 640 x 480, 16-colour screen in a window: type a formula\n"
        "of up to %2$d characters, such as sin(x)/x or 2^x-3, and press Enter.\n"
        "\n",
        programName(), formulaLimit);
    printPlotterKeys("At the y= prompt",
                     "  + and -, the mouse wheel     zoom in and out\n"
                     "  the slider's knob            drag it to set the zoom\n");
    std::printf(
        "\n"
        "Any other argument: %1$s only prints its banner (in Russian) and ends.\n"
        "The manual: man %1$s\n",
        programName());
}

}   // namespace
#endif

int main(int argc, char** argv)
{
    guardStandardStreams();   // before anything opens a file
    setProgramName(PROGRAM_NAME);
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
#ifndef __EMSCRIPTEN__
    if (answerOption(argc, argv, printUsage)) return 0;
#endif
#ifdef __EMSCRIPTEN__
    useBrowserBackend();
    onFormulaAccepted = showFormulaInAddress;
    argc = 1;   // a page is given none: the banner, and the locale it asks for, stay out of the page
#else
    setWindowIcons(windowIcons, int(std::size(windowIcons)));
    useWindowBackend();
#endif
    return panelMain(argc, argv);
}
