// pictureplot - the picture edition in its window (on a page in the web build).
#include <csignal>

#include "device.h"
#include "picture.h"
#include "streams.h"
#ifdef __EMSCRIPTEN__
#include "browser.h"
#else
#include "window.h"
#endif

int main(int argc, char** argv)
{
    guardStandardStreams();   // before anything opens a file
    setProgramName("pictureplot");
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
#ifdef __EMSCRIPTEN__
    useBrowserBackend();
#else
    useWindowBackend();
#endif
    return pictureMain(argc, argv);
}
