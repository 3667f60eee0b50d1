// pictureplot - the picture edition in its window.
#include <csignal>

#include "device.h"
#include "picture.h"
#include "window.h"

int main(int argc, char** argv) {
    setProgramName("pictureplot");
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
    useWindowBackend();
    return pictureMain(argc, argv);
}
