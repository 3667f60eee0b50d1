// picturetool - converts between PNG and pictureplot's picture files.
//
//   picturetool encode IN.png OUT.dat   640x350 PNG to a picture file
//   picturetool decode IN.dat OUT.png   a picture file as pictureplot draws it
//                                       (a PNG given as IN is refused)
//
// Encoding maps each pixel to the nearest palette colour.  Decoding draws
// through pictureplot's own loader, so the reader's translations show.
// OUT is written to a temporary file beside it and renamed into place.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device.h"
#include "headless.h"
#include "picture.h"
#include "pngfile.h"
#include "screen.h"

namespace {

int fail(const char* path, const char* reason) {
    fprintf(stderr, "picturetool: %s: %s\n", path, reason);
    return 1;
}

int usage() {
    fprintf(stderr,
            "usage: picturetool encode IN.png OUT.dat\n"
            "       picturetool decode IN.dat OUT.png\n");
    return 2;
}

// The palette index closest in RGB; ties go to the lower index.
uint8_t nearestColour(uint32_t rgb) {
    int best = 0;
    long bestDistance = -1;
    for (int c = 0; c < 16; ++c) {
        long dr = static_cast<long>((rgb >> 16) & 255) - static_cast<long>((paletteRgb[c] >> 16) & 255);
        long dg = static_cast<long>((rgb >> 8) & 255) - static_cast<long>((paletteRgb[c] >> 8) & 255);
        long db = static_cast<long>(rgb & 255) - static_cast<long>(paletteRgb[c] & 255);
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

// A temporary file beside `path`; its name goes to `temporary`.
int openBeside(const char* path, std::string& temporary) {
    temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return -1;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

bool finishBeside(const std::string& temporary, const char* path) {
    if (rename(temporary.c_str(), path) == 0) return true;
    int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
}

int encode(const char* in, const char* out) {
    char reason[160];
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    if (!readPng(in, width, height, rgb, reason, sizeof reason)) return fail(in, reason);
    if (width != pictureRowWidth || height != pictureHeight) {
        snprintf(reason, sizeof reason, "the picture is %dx%d, it must be %dx%d", width, height, pictureRowWidth,
                 pictureHeight);
        return fail(in, reason);
    }

    static uint8_t pixels[picturePixels];
    for (int i = 0; i < picturePixels; ++i) pixels[i] = nearestColour(rgb[i]);
    std::vector<unsigned char> bytes = encodePicture(pixels);

    std::string temporary;
    int fd = openBeside(out, temporary);
    if (fd < 0) return fail(out, strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            int error = errno;
            close(fd);
            unlink(temporary.c_str());
            return fail(out, strerror(error));
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 || !finishBeside(temporary, out)) {
        int error = errno;
        unlink(temporary.c_str());
        return fail(out, strerror(error));
    }
    return 0;
}

int decode(const char* in, const char* out) {
    if (isPngFile(in)) return fail(in, "a PNG image, not a picture file (picturetool encode makes one)");
    useHeadless(Script{});
    setVideoMode(16);
    int error = loadScreenPictureFile(in);
    if (error != 0) return fail(in, strerror(error));

    std::string temporary;
    int fd = openBeside(out, temporary);
    if (fd < 0) return fail(out, strerror(errno));
    close(fd);
    if (!writeScreenPng(temporary.c_str(), 0)) {
        unlink(temporary.c_str());
        return fail(out, "cannot write the PNG");
    }
    if (!finishBeside(temporary, out)) return fail(out, strerror(errno));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setProgramName("picturetool");
    if (argc != 4) return usage();
    if (strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
    if (strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    return usage();
}
