// pictureplot - the picture edition in its window.
#include "device.h"
#include "picture.h"
#include "window.h"

int main(int argc, char** argv) {
    setProgramName("pictureplot");
    useWindowBackend();
    return pictureMain(argc, argv);
}
