// images.cpp - the prepared images of the plot view: their handles, the one
// allocator every edition's images come from, the captures both editions
// make alike, and the fatal stop of a start-up that could not have them.
#include "plotview.h"

#include <cstdlib>

#include "device.h"

unsigned char* clearBlockImage;
unsigned char* hairlineImageH;
unsigned char* hairlineImageV;

unsigned char* allocateImage(long bytes)
{
    return bytes > 0 ? static_cast<unsigned char*>(std::malloc(size_t(bytes))) : nullptr;
}

void freeImage(unsigned char*& image)
{
    std::free(image);
    image = nullptr;
}

void allocatePlotImages(long hairlineVBytes, long hairlineHBytes, long clearBlockBytes)
{
    hairlineImageV = allocateImage(hairlineVBytes);
    hairlineImageH = allocateImage(hairlineHBytes);
    clearBlockImage = allocateImage(clearBlockBytes);
}

void freePlotImages()
{
    freeImage(hairlineImageH);
    freeImage(hairlineImageV);
    freeImage(clearBlockImage);
}

void stopUnlessImagesAllocated(void (*stop)(), std::initializer_list<const unsigned char*> more)
{
    if (hairlineImageH == nullptr || hairlineImageV == nullptr) stop();
    bool missing = clearBlockImage == nullptr;
    for (const unsigned char* image : more) missing = missing || image == nullptr;
    if (missing) stop();
}

void capturePlotImages(const LayoutProfile& layout, int width, int height)
{
    setColour(layout.hairlineColour);
    getImage(0, 0, layout.clearBlockWidth - 1, layout.clearBlockHeight - 1, clearBlockImage);
    moveTo(0, 0);
    lineTo(0, height);
    getImage(0, 0, 0, layout.hairlineLengthV - 1, hairlineImageV);
    moveTo(0, 0);
    lineTo(width, 0);
    getImage(0, 0, layout.hairlineLengthH - 1, 0, hairlineImageH);
}
