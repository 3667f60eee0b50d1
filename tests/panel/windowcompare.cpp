// windowcompare - compares the plot and readout of a screenshot of the real
// window with the headless rendering of the same input.
//
//   windowcompare ROOT.png REFERENCE.png LEFT TOP SCALE [TOLERANCE]
//
// ROOT.png is the whole display; the window's 640x480 screen starts at
// (LEFT, TOP) of it, each model pixel SCALE x SCALE display pixels (sampled
// at the block's centre).  Pixels of the plot area (20..490, 20..430) and
// the readout box that differ are counted; up to TOLERANCE (default 400,
// room for a pointer arrow) pass.  Exit status 0: match, 1: differ, 2: bad
// input.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device.h"
#include "pngfile.h"
#include "pngpaths.h"

namespace {

struct Rgb {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

bool load(const char* path, Rgb& out) { return readPng(path, out.width, out.height, out.pixels); }

const uint32_t* at(const Rgb& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return nullptr;
    return &image.pixels[size_t(y) * image.width + x];
}

constexpr Box compared[] = {{20, 20, 490, 430}, {527, 48, 615, 79}};

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s ROOT.png REFERENCE.png LEFT TOP SCALE [TOLERANCE]\n", argv[0]);
        return 2;
    }
    Rgb root, reference;
    if (!load(argv[1], root) || !load(argv[2], reference)) {
        std::fprintf(stderr, "%s: cannot read the images\n", argv[0]);
        return 2;
    }
    const int left = std::atoi(argv[3]), top = std::atoi(argv[4]), scale = std::atoi(argv[5]);
    const int tolerance = argc > 6 ? std::atoi(argv[6]) : 400;
    if (scale < 1) return 2;
    int differing = 0, total = 0;
    for (const Box& a : compared)
        for (int y = a.top; y <= a.bottom; ++y)
            for (int x = a.left; x <= a.right; ++x) {
                const uint32_t* w = at(root, left + x * scale + scale / 2, top + y * scale + scale / 2);
                const uint32_t* r = at(reference, x, y);
                ++total;
                if (!w || !r || *w != *r) ++differing;
            }
    std::printf("%d of %d pixels differ\n", differing, total);
    return differing <= tolerance ? 0 : 1;
}
