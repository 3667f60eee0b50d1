// pngpaths.h - PNG files by path and printf-style console output, for the
// tests and the developer tools (the programs write PNGs only through
// encodePng and a new file, and format their console lines themselves).
//
// Contract: as pngfile.h; readPng takes pictures up to pngMaxSide pixels
// each way; false with the reason when a file cannot be read or written.
#pragma once

#include <cstdint>
#include <vector>

// Writes an 8-bit RGB PNG; false if the file cannot be written.
bool writePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels);
// Reads a PNG file as RGB; false, with the reason, if it cannot be read or
// is larger than pngMaxSide x pngMaxSide.
bool readPng(const char* path, int& width, int& height, std::vector<uint32_t>& pixels, char* reason = nullptr,
             int reasonSize = 0);
// Writes page `page` of the screen as an RGB PNG of the mode's size.
bool writeScreenPng(const char* path, int page = 0);
// Console output of a printf format (consoleWrite of the text).
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
