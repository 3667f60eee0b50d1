// pngfile.h - PNG files of pixel pictures, for screenshots, golden images
// and the picture tool.  This and png.cpp are the only code that calls
// libpng.
//
// Contract:
//  - Pixels are 0xRRGGBB, row by row from the top-left corner.
//  - readPng takes any PNG libpng reads (any depth, palette, grey, alpha
//    dropped) up to pngMaxSide pixels each way; a larger one is refused
//    from its header, before anything is allocated for its pixels.
//  - On failure the functions return false and leave the outputs as they
//    were; readPng puts a one-line reason in `reason` when one is given.
#pragma once

#include <cstdint>
#include <vector>

constexpr int pngMaxSide = 8192;

// Writes an 8-bit RGB PNG; false if the file cannot be written.
bool writePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels);

// The same PNG file's bytes in memory, for writers that name the file
// only once it is complete; false if libpng fails.
bool encodePng(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out);

// Reads a PNG as RGB; false, with the reason, if it cannot be read or is
// larger than pngMaxSide x pngMaxSide.
bool readPng(const char* path, int& width, int& height, std::vector<uint32_t>& pixels, char* reason = nullptr,
             int reasonSize = 0);

// Page `page` of the screen through the palette, width x height of the mode.
std::vector<uint32_t> screenRgb(int page, int& width, int& height);
