// Arbitrary bytes as a picture file through the reader and the loader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device.h"
#include "headless.h"
#include "picture.h"
#include "screen.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    useHeadless(Script{});
    setVideoMode(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clearScreen();
    PictureReader reader;
    openPictureReader(reader, data, size);
    drawPicture(reader);
    // The cursor only ever moves forward from the top-left corner.
    if (pictureCursorX < 0 || pictureCursorX >= pictureRowWidth || pictureCursorY < 0) abort();
    if (readPictureByte(reader) != pictureEndOfData) abort();
    return 0;
}
