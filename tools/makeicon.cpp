// makeicon - draws the programs' icon: a small plot of sin(x)/x*5 in the
// panel's colours (cyan frame, black plot, white axes, grey cross-hair,
// light blue curve), drawn on the headless screen with the device's own
// operations at each size, and the same drawing as an SVG.
//
//   makeicon OUTDIR   writes OUTDIR/funcplot-N.png (N = 16, 32, 48, 64,
//                     128, 256) and OUTDIR/funcplot.svg
//
// Each size is drawn natively rather than scaled, so the small ones stay
// sharp; the SVG takes its geometry from the same functions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "device.h"
#include "fillbox.h"
#include "headless.h"
#include "pngfile.h"
#include "screen.h"

namespace {

constexpr int sizes[] = {16, 32, 48, 64, 128, 256};
constexpr int black = 0, cyan = 3, darkGrey = 8, lightBlue = 9, white = 15;

// The plotted window in formula units; the cross-hair stands at crossX.
constexpr double xLeft = -10, xRight = 10, yTop = 6.5, yBottom = -3.5;
constexpr double crossX = 2.0;
constexpr int samplesPerPixel = 2;

double curve(double x) { return x == 0 ? 5.0 : std::sin(x) / x * 5.0; }

// The icon's measures at `size` pixels: frame, strokes and the mapping of
// formula units onto the black plot inside the frame.  Strokes are whole
// pixels so the PNGs stay crisp; the SVG uses the same values at 256.
struct Geometry {
    int size, frame, axis, pen, hair;
    bool crossHair;   // too busy below 48 pixels
    double inner() const { return size - 2.0 * frame; }
    double mapX(double x) const { return frame + (x - xLeft) / (xRight - xLeft) * inner(); }
    double mapY(double y) const { return frame + (yTop - y) / (yTop - yBottom) * inner(); }
};

Geometry geometryFor(int size)
{
    Geometry g;
    g.size = size;
    g.frame = std::max(1, size / 16);
    g.axis = std::max(1, size / 96);
    g.pen = std::max(1, (size + 16) / 24);
    g.hair = std::max(1, size / 128);
    g.crossHair = size >= 48;
    return g;
}

// A stroke `width` pixels wide centred on (x, y): `width` parallel lines.
void thickLine(int x1, int y1, int x2, int y2, int width, bool horizontal)
{
    for (int k = 0; k < width; ++k) {
        int d = k - (width - 1) / 2;
        moveTo(horizontal ? x1 : x1 + d, horizontal ? y1 + d : y1);
        lineTo(horizontal ? x2 : x2 + d, horizontal ? y2 + d : y2);
    }
}

// The icon at g.size pixels in the top-left corner of the screen.
void drawIcon(const Geometry& g)
{
    const int last = g.size - 1, inLow = g.frame, inHigh = g.size - 1 - g.frame;
    fillBox(0, 0, last, last, cyan);
    fillBox(inLow, inLow, inHigh, inHigh, black);

    const int axisX = int(g.mapX(0)), axisY = int(g.mapY(0));
    if (g.crossHair) {
        setColour(darkGrey);
        int cx = int(g.mapX(crossX)), cy = int(g.mapY(curve(crossX)));
        thickLine(cx, inLow, cx, inHigh, g.hair, false);
        thickLine(inLow, cy, inHigh, cy, g.hair, true);
    }
    setColour(white);
    thickLine(axisX, inLow, axisX, inHigh, g.axis, false);
    thickLine(inLow, axisY, inHigh, axisY, g.axis, true);

    // The curve as short lines between samples, widened by a round pen (the
    // SVG's round stroke); anything outside the plot is kept off the frame.
    setColour(lightBlue);
    const int samples = g.size * samplesPerPixel;
    const double reach = g.pen / 2.0;
    for (int dx = 0; dx < g.pen; ++dx)
        for (int dy = 0; dy < g.pen; ++dy) {
            int ox = dx - (g.pen - 1) / 2, oy = dy - (g.pen - 1) / 2;
            double cx = dx - (g.pen - 1) / 2.0, cy = dy - (g.pen - 1) / 2.0;
            if (cx * cx + cy * cy > reach * reach) continue;
            for (int i = 0; i <= samples; ++i) {
                double x = xLeft + (xRight - xLeft) * i / samples;
                int px = std::clamp(int(g.mapX(x)) + ox, inLow, inHigh);
                int py = std::clamp(int(g.mapY(curve(x))) + oy, inLow, inHigh);
                if (i == 0) moveTo(px, py);
                else lineTo(px, py);
            }
        }
}

bool writeIconPng(const std::string& path, int size)
{
    int width = 0, height = 0;
    std::vector<uint32_t> rgb = screenRgb(0, width, height);
    std::vector<uint32_t> icon(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) icon[size_t(y) * size + x] = rgb[size_t(y) * width + x];
    return writePng(path.c_str(), size, size, icon);
}

std::string hex(int colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(paletteRgb[colour]));
    return text;
}

// The 256-pixel drawing as vectors: rectangles, lines and one polyline.
bool writeIconSvg(const std::string& path)
{
    const Geometry g = geometryFor(256);
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    const double lo = g.frame, hi = g.size - g.frame, inner = g.inner();
    std::fprintf(file,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                 "  <rect width=\"%d\" height=\"%d\" fill=\"%s\"/>\n"
                 "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n",
                 g.size, g.size, g.size, g.size, g.size, g.size, hex(cyan).c_str(), lo, lo, inner, inner,
                 hex(black).c_str());
    // Strokes sit on pixel centres, as the PNG's lines do.
    const double cx = int(g.mapX(crossX)) + 0.5, cy = int(g.mapY(curve(crossX))) + 0.5;
    const double ax = int(g.mapX(0)) + 0.5, ay = int(g.mapY(0)) + 0.5;
    std::fprintf(file,
                 "  <g stroke=\"%s\" stroke-width=\"%d\">\n"
                 "    <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>\n"
                 "    <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>\n  </g>\n",
                 hex(darkGrey).c_str(), g.hair, cx, lo, cx, hi, lo, cy, hi, cy);
    std::fprintf(file,
                 "  <g stroke=\"%s\" stroke-width=\"%d\">\n"
                 "    <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>\n"
                 "    <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>\n  </g>\n",
                 hex(white).c_str(), g.axis, ax, lo, ax, hi, lo, ay, hi, ay);
    std::fprintf(file,
                 "  <polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%d\" stroke-linejoin=\"round\" points=\"",
                 hex(lightBlue).c_str(), g.pen);
    const int samples = 128;
    for (int i = 0; i <= samples; ++i) {
        double x = xLeft + (xRight - xLeft) * i / samples;
        std::fprintf(file, "%s%.1f,%.1f", i ? " " : "", g.mapX(x), g.mapY(curve(x)));
    }
    std::fprintf(file, "\"/>\n</svg>\n");
    return std::fclose(file) == 0;
}

}   // namespace

int main(int argc, char** argv)
{
    setProgramName("makeicon");
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeicon OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    useHeadless(Script{});
    setVideoMode(18);
    for (int size : sizes) {
        clearScreen();
        drawIcon(geometryFor(size));
        std::string path = folder + "/funcplot-" + std::to_string(size) + ".png";
        if (!writeIconPng(path, size)) {
            std::fprintf(stderr, "makeicon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::string svg = folder + "/funcplot.svg";
    if (!writeIconSvg(svg)) {
        std::fprintf(stderr, "makeicon: cannot write %s\n", svg.c_str());
        return 1;
    }
    return 0;
}
