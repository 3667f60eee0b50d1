// Any bytes as a PNG through the reader, up to 640x350; one of exactly that
// size through the encoder too, whose picture file must draw its colours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device.h"
#include "headless.h"
#include "picture.h"
#include "pngfile.h"
#include "screen.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    useHeadless(Script{});
    setVideoMode(16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PngInput input;
    input.data = data;
    input.size = size;
    int width = -1, height = -1;
    std::vector<uint32_t> rgb;
    char reason[160] = "";
    if (!readPngFrom(input, {pictureRowWidth, pictureHeight, false}, width, height, rgb, reason, sizeof reason)) {
        // A refusal leaves the outputs and always says why.
        if (!reason[0] || width != -1 || !rgb.empty()) abort();
        return 0;
    }
    if (width < 1 || height < 1 || width > pictureRowWidth || height > pictureHeight) abort();
    if (rgb.size() != size_t(width) * size_t(height)) abort();
    for (uint32_t pixel : rgb)
        if (pixel >> 24) abort();
    if (width != pictureRowWidth || height != pictureHeight) return 0;

    static uint8_t pixels[picturePixels];
    nearestPaletteColours(rgb.data(), pixels, picturePixels);
    const std::vector<unsigned char> bytes = encodePicture(pixels);
    clearScreen();
    static PictureReader reader;
    openPictureReader(reader, bytes.data(), bytes.size());
    drawPicture(reader);
    // Rows of 640 on a screen 640 wide: the page is the picture.
    static_assert(screenMaxWidth == pictureRowWidth);
    if (std::memcmp(screen.pixels[0], pixels, picturePixels) != 0) abort();
    return 0;
}
