// pngfile.h - PNG files of pixel pictures, for screenshots, golden images
// and the picture tool.  This and png.cpp are the only code of the programs
// that calls libpng.
//
// Contract:
//  - Pixels are 0xRRGGBB, row by row from the top-left corner.
//  - The readers take any PNG libpng reads, every colour type and depth,
//    interlaced or not, and check its size from the header before a pixel
//    is decoded, as readPngFrom's PngShape says (up to pngMaxSide pixels
//    each way at most).  Rows are decoded into the pixels returned, one at
//    a time; nothing else grows with the picture.
//  - Channels of 16 bits are scaled to 8 (v * 255 / 65535, rounded) with no
//    gamma change, whatever the file says (gAMA, sRGB and iCCP are not
//    read), so a PNG and its 16-bit copy read the same.  Transparency
//    (alpha, tRNS) is composed onto black as libpng's simplified reader
//    composes it: transparent is black, opaque unchanged, the rest in
//    linear light.
//  - On failure the functions return false and leave the outputs as they
//    were; the readers put a one-line reason in `reason` when one is given.
//    Out of memory, they throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int pngMaxSide = 8192;

// An 8-bit RGB PNG file's bytes in memory, for writers that name the file
// only once it is complete; false if libpng fails.
bool encodePng(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out);

// Where readPngFrom takes its bytes: an open descriptor (not closed here),
// read only as far as the image needs and at most `limit` bytes, or bytes
// in memory.
struct PngInput {
    int fd = -1;   // -1: data and size
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t limit = 0;   // for fd; 0: none
};

// The sizes readPngFrom decodes: up to width x height, or only that size.
struct PngShape {
    int width, height;
    bool exact;
};

// Reads a PNG as RGB; false, with the reason ("empty file", "not a PNG
// file", "truncated PNG", "the picture is 8192x8192, it must be 640x350",
// ...), if it cannot be read or its header gives another shape.
bool readPngFrom(const PngInput& input, const PngShape& shape, int& width, int& height, std::vector<uint32_t>& pixels,
                 char* reason = nullptr, int reasonSize = 0);
