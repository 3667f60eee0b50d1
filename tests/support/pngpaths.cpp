// pngpaths.cpp - PNG files by path over the programs' encoder and reader,
// and console output of a printf format.
#include "pngpaths.h"

#include "device.h"
#include "pngfile.h"
#include "screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool writePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> bytes;
    if (!encodePng(width, height, pixels, bytes)) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool readPng(const char* path, int& width, int& height, std::vector<uint32_t>& pixels, char* reason, int reasonSize)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    const char* why = fd < 0 ? std::strerror(errno) : nullptr;
    if (!why && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) why = "a folder, not a file";
    bool read = false;
    if (why) {
        if (reason && reasonSize > 0) std::snprintf(reason, size_t(reasonSize), "%s", why);
    } else {
        PngInput input;
        input.fd = fd;
        read = readPngFrom(input, {pngMaxSide, pngMaxSide, false}, width, height, pixels, reason, reasonSize);
    }
    if (fd >= 0) close(fd);
    return read;
}

bool writeScreenPng(const char* path, int page)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> rgb = screenRgb(page, w, h);
    return writePng(path, w, h, rgb);
}

void consolePrintf(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n >= 0 && size_t(n) < sizeof small) {
        consoleWrite(small, n);
    } else if (n > 0) {
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        consoleWrite(big.data(), n);
    }
    va_end(again);
}
