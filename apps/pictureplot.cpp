// pictureplot - the picture edition in its window (on a page in the web build).
#include "device.h"
#include "picture.h"
#ifdef __EMSCRIPTEN__
#include "browser.h"
#else
#include "window.h"
#endif

int main(int argc, char** argv) {
    setProgramName("pictureplot");
#ifdef __EMSCRIPTEN__
    useBrowserBackend();
#else
    useWindowBackend();
#endif
    return pictureMain(argc, argv);
}
