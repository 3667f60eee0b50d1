// pngfile.h - PNG files of pixel pictures, for screenshots and golden images.
// Pixels are 0xRRGGBB, row by row from the top-left corner.
#pragma once

#include <cstdint>
#include <vector>

// Writes an 8-bit RGB PNG; false if the file cannot be written.
bool writePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels);

// Reads any PNG as RGB (alpha dropped); false if it cannot be read.
bool readPng(const char* path, int& width, int& height, std::vector<uint32_t>& pixels);

// Page `page` of the screen through the palette, width x height of the mode.
std::vector<uint32_t> screenRgb(int page, int& width, int& height);
