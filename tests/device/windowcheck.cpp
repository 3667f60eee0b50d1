// windowcheck FRAME.png SHOT.png K [H]: finds the framebuffer FRAME, scaled
// by K to 640K x 480K (the 350-line mode stretched to 4:3), in the
// screenshot SHOT, and checks every pixel of it.  Exit 0 when it is there.
#include "pngfile.h"
#include "pngpaths.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: windowcheck FRAME.png SHOT.png K\n");
        return 2;
    }
    int fw, fh, sw, sh;
    std::vector<uint32_t> frame, shot;
    if (!readPng(argv[1], fw, fh, frame) || !readPng(argv[2], sw, sh, shot)) {
        std::fprintf(stderr, "windowcheck: cannot read the pictures\n");
        return 2;
    }
    const int k = std::atoi(argv[3]);
    const int pw = 640 * k, ph = 480 * k;
    // The picture's pixel at (x, y) of the scaled 640K x 480K area.
    // Nearest neighbour samples the source at the centre of each target pixel.
    auto expected = [&](int x, int y) {
        return frame[size_t((2 * y + 1) * fh / (2 * ph)) * fw + (2 * x + 1) * fw / (2 * pw)];
    };
    for (int oy = 0; oy + ph <= sh; ++oy)
        for (int ox = 0; ox + pw <= sw; ++ox) {
            // Cheap test of a diagonal first, then every pixel.
            bool ok = true;
            for (int i = 0; ok && i < 480; ++i)
                ok = shot[size_t(oy + i * k) * sw + ox + i * k] == expected(i * k, i * k);
            if (!ok) continue;
            long bad = 0;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) bad += shot[size_t(oy + y) * sw + ox + x] != expected(x, y);
            if (bad == 0) {
                std::printf("windowcheck: frame found at (%d, %d), scale %d, every pixel matches\n", ox, oy, k);
                return 0;
            }
            std::fprintf(stderr, "windowcheck: at (%d, %d) %ld pixels differ\n", ox, oy, bad);
        }
    std::fprintf(stderr, "windowcheck: the frame at scale %d is not in the %dx%d screenshot\n", k, sw, sh);
    return 1;
}
