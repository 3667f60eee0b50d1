// panelplot.cpp - main of panelplot and panelplot30 (PROGRAM_NAME tells them
// apart; the formula limit comes from the formula library linked in).
#include <csignal>

#include "device.h"
#include "panel.h"
#include "streams.h"
#ifdef __EMSCRIPTEN__
#include "browser.h"
#else
#include "window.h"
#endif

int main(int argc, char** argv)
{
    guardStandardStreams();   // before anything opens a file
    setProgramName(PROGRAM_NAME);
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
#ifdef __EMSCRIPTEN__
    useBrowserBackend();
#else
    useWindowBackend();
#endif
    return panelMain(argc, argv);
}
