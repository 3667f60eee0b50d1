// makeicon - draws the programs' icons on the headless screen with the
// device's own operations, each size natively so the small ones stay sharp,
// and the same drawings as SVGs:
//  - panelplot: a plot in the panel's colours (cyan frame, black plot,
//    white axes, grey cross-hair, light blue curve) on the grey panel, the
//    slider and the buttons at its side, a thin formula line below;
//  - panelplot30: the same with a tall formula line that reads "30";
//  - pictureplot: the picture's look, a black plot with a white curve and
//    a cyan cross-hair on blue, and the grey side with its four buttons.
//
//   makeicon OUTDIR                 writes OUTDIR/PROGRAM-N.png (N = 16,
//                                   32, 48, 64, 128, 256) and
//                                   OUTDIR/PROGRAM.svg for each program
//   makeicon --header PROGRAM FILE  writes PROGRAM's window icon at 16, 32,
//                                   48 and 64 pixels as palette indices, a
//                                   header for setWindowIcons (window.h)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device.h"
#include "fillbox.h"
#include "headless.h"
#include "pngfile.h"
#include "screen.h"
#include "streams.h"
#include "pngpaths.h"

namespace {

constexpr int sizes[] = {16, 32, 48, 64, 128, 256};
constexpr int windowSizes[] = {16, 32, 48, 64};
constexpr int black = 0, blue = 1, cyan = 3, red = 4, grey = 7, darkGrey = 8, lightBlue = 9, yellow = 14, white = 15;

// A plotted function, the window of formula units it is shown in and where
// the cross-hair crosses it.
struct Plotted {
    double xLeft, xRight, yTop, yBottom, crossX;
    double (*f)(double);
};

double panelCurve(double x) { return x == 0 ? 5.0 : std::sin(x) / x * 5.0; }
double pictureCurve(double x) { return x * x * x / 60.0 - x; }

constexpr Plotted panelPlot{-10, 10, 6.5, -3.5, 2.0, panelCurve};
constexpr Plotted picturePlot{-10, 10, 7.5, -7.5, 3.0, pictureCurve};

// One element of a drawing, in whole pixels of the icon.
struct Shape {
    enum Kind { fill, stroke, curve } kind;
    Box box;     // fill: the rectangle; stroke: its ends (one column or one row); curve: the plot it stays in
    int width;   // stroke, curve: the pen
    int colour;
    const Plotted* plotted;   // curve
};
using Drawing = std::vector<Shape>;

// Fraction f of the icon's side, in whole pixels.
int part(int size, double f) { return int(std::lround(size * f)); }

void fillShape(Drawing& d, Box b, int colour) { d.push_back({Shape::fill, b, 0, colour, nullptr}); }

// A line of `width` pixels along one column (x1 == x2) or one row.
void strokeShape(Drawing& d, Box ends, int width, int colour)
{
    d.push_back({Shape::stroke, ends, width, colour, nullptr});
}

double mapX(const Box& in, const Plotted& p, double x)
{
    return in.left + (x - p.xLeft) / (p.xRight - p.xLeft) * boxWidth(in);
}
double mapY(const Box& in, const Plotted& p, double y)
{
    return in.top + (p.yTop - y) / (p.yTop - p.yBottom) * boxHeight(in);
}

// The plot's contents inside `in`: cross-hair (from 48 pixels: too busy
// below), axes and curve.
void plotShapes(Drawing& d, int size, Box in, const Plotted& p, int curveColour, int axisColour, int hairColour)
{
    const int axis = std::max(1, size / 96), pen = std::max(1, (size + 16) / 24), hair = std::max(1, size / 128);
    if (size >= 48) {
        const int cx = int(mapX(in, p, p.crossX)), cy = int(mapY(in, p, p.f(p.crossX)));
        strokeShape(d, {cx, in.top, cx, in.bottom}, hair, hairColour);
        strokeShape(d, {in.left, cy, in.right, cy}, hair, hairColour);
    }
    const int ax = int(mapX(in, p, 0)), ay = int(mapY(in, p, 0));
    strokeShape(d, {ax, in.top, ax, in.bottom}, axis, axisColour);
    strokeShape(d, {in.left, ay, in.right, ay}, axis, axisColour);
    d.push_back({Shape::curve, in, pen, curveColour, &p});
}

// The panel's raised bevel around b: white top and left, black bottom and
// right, `w` pixels, the face grey.
void raisedShapes(Drawing& d, Box b, int w)
{
    fillShape(d, b, grey);
    fillShape(d, {b.left, b.top, b.right, b.top + w - 1}, white);
    fillShape(d, {b.left, b.top, b.left + w - 1, b.bottom}, white);
    fillShape(d, {b.left, b.bottom - w + 1, b.right, b.bottom}, black);
    fillShape(d, {b.right - w + 1, b.top, b.right, b.bottom}, black);
}

// Seven-segment digits on a grid of 3 x 5 cells, k pixels a cell, one cell
// apart: legible at 16.  The segments overlap where they meet, so the SVG
// shows no seams between them.
void digitShapes(Drawing& d, int x, int y, int k, const char* text, int colour)
{
    // Segments a to g as cell boxes: top, upper right, lower right, bottom,
    // lower left, upper left, middle.
    constexpr Box segments[7] = {{0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 2, 4}, {0, 4, 2, 4},
                                 {0, 2, 0, 4}, {0, 0, 0, 2}, {0, 2, 2, 2}};
    constexpr unsigned digits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (; *text; ++text, x += 4 * k)
        for (int i = 0; i < 7; ++i)
            if (digits[*text - '0'] >> i & 1) {
                const Box& c = segments[i];
                fillShape(d, {x + c.left * k, y + c.top * k, x + (c.right + 1) * k - 1, y + (c.bottom + 1) * k - 1},
                          colour);
            }
}

// panelplot and panelplot30: the plot, the panel at its side and the
// formula line, thin or (thirty) tall enough for "30".
Drawing panelIcon(int size, bool thirty)
{
    Drawing d;
    const int last = size - 1, edge = std::max(1, size / 32), frame = std::max(1, size / 20);
    const int digit = std::max(1, (size + 8) / 20), bevel = std::max(1, size / 64);
    const int barHeight = thirty ? 5 * digit + 2 * (digit / 2) : std::max(3, size / 9);
    const int barTop = last - edge - barHeight + 1, plotRight = part(size, 0.72) - 1;
    const Box plot{edge, edge, plotRight, barTop - 1 - edge};
    fillShape(d, {0, 0, last, last}, grey);
    fillShape(d, plot, cyan);
    const Box in{plot.left + frame, plot.top + frame, plot.right - frame, plot.bottom - frame};
    fillShape(d, in, black);
    plotShapes(d, size, in, panelPlot, lightBlue, white, darkGrey);

    // The formula line: text in the console's grey, or "30".
    const Box bar{edge, barTop, plotRight, last - edge};
    fillShape(d, bar, black);
    if (thirty) {
        digitShapes(d, bar.left + 2 * digit, bar.top + digit / 2, digit, "30", yellow);
    } else {
        const int text = std::max(1, barHeight / 3), row = bar.top + (barHeight - text) / 2;
        const int from = bar.left + std::max(1, barHeight / 2);
        strokeShape(d, {from, row + (text - 1) / 2, from + part(boxWidth(bar), 0.6), row + (text - 1) / 2}, text, grey);
    }

    // The side: the readout, the slider with its knob, NEW and EXIT.
    const int sideLeft = plotRight + 1 + edge, sideRight = last - edge, centre = (sideLeft + sideRight) / 2;
    if (size >= 32) {
        const Box readout{sideLeft, part(size, 0.06), sideRight, part(size, 0.06) + std::max(2, size / 10)};
        fillShape(d, readout, black);
    }
    const int track = std::max(3, (sideRight - sideLeft + 1) / 2) | 1, line = std::max(1, size / 128);
    const Box slider{centre - track / 2, part(size, 0.25), centre + track / 2, part(size, size >= 32 ? 0.62 : 0.66)};
    if (size >= 32) {
        fillShape(d, slider, white);
        fillShape(d, {slider.left + line, slider.top + line, slider.right - line, slider.bottom - line}, grey);
    } else {   // an outline would leave no face: the track as one line
        strokeShape(d, {centre, slider.top, centre, slider.bottom}, 1, white);
    }
    const int knobTop = slider.top + boxHeight(slider) * 2 / 5;
    raisedShapes(d, {slider.left, knobTop, slider.right, knobTop + track - 1}, std::max(1, size / 32));
    if (size >= 32) {
        const int button = std::max(2, size / 14), gap = std::max(1, size / 32);
        raisedShapes(d, {sideLeft, bar.bottom - 2 * button - gap + 1, sideRight, bar.bottom - button - gap}, bevel);
        raisedShapes(d, {sideLeft, bar.bottom - button + 1, sideRight, bar.bottom}, bevel);
    }
    return d;
}

// pictureplot: the picture's colours, its plot and the grey side with the
// readout and the four buttons (+ and - light blue, NEW cyan, EXIT red).
Drawing pictureIcon(int size)
{
    Drawing d;
    const int last = size - 1, edge = std::max(1, size / 32);
    const int line = std::max(1, size / 128), sideLeft = part(size, 0.74);
    fillShape(d, {0, 0, last, last}, blue);
    const int top = size >= 32 ? edge + std::max(2, size / 12) + edge : edge;
    if (size >= 32) fillShape(d, {edge, edge, part(size, 0.40), top - edge - 1}, black);   // the formula line
    const Box plot{edge, top, sideLeft - 1 - edge, last - edge};
    const int frame = size >= 32 ? line : 0;   // below, white on white would blur the curve
    fillShape(d, plot, white);
    const Box in{plot.left + frame, plot.top + frame, plot.right - frame, plot.bottom - frame};
    fillShape(d, in, black);
    plotShapes(d, size, in, picturePlot, white, size >= 32 ? white : grey, cyan);   // a white curve on white axes blurs

    const Box side{sideLeft, top, last - edge, last - edge};
    fillShape(d, side, grey);
    const int pad = size / 32, gap = std::max(1, size / 32);
    const int button = (boxWidth(side) - 2 * pad - gap) / 2,
              rows[2] = {side.bottom - pad - 2 * button - gap + 1, side.bottom - pad - button + 1};
    const int columns[2] = {side.left + pad, side.right - pad - button + 1};
    constexpr int colours[2][2] = {{lightBlue, lightBlue}, {cyan, red}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            fillShape(d, {columns[c], rows[r], columns[c] + button - 1, rows[r] + button - 1}, colours[r][c]);
    if (size >= 32)
        fillShape(d, {side.left + pad, side.top + pad, side.right - pad, side.top + pad + std::max(2, size / 9)},
                  black);
    return d;
}

Drawing panelplotIcon(int size) { return panelIcon(size, false); }
Drawing panelplot30Icon(int size) { return panelIcon(size, true); }

struct Program {
    const char* name;
    Drawing (*draw)(int size);
};
constexpr Program programs[] = {
    {"panelplot", panelplotIcon}, {"panelplot30", panelplot30Icon}, {"pictureplot", pictureIcon}};

// The pixels a stroke covers across: `width` of them about its line.
int strokeLow(int at, int width) { return at - (width - 1) / 2; }

// A drawing on the headless screen, from its top-left corner.
void render(const Drawing& d, int size)
{
    clearScreen();
    for (const Shape& s : d) {
        switch (s.kind) {
        case Shape::fill: fillBox(s.box.left, s.box.top, s.box.right, s.box.bottom, s.colour); break;
        case Shape::stroke: {
            const bool across = s.box.left == s.box.right;
            const int low = strokeLow(across ? s.box.left : s.box.top, s.width);
            for (int k = 0; k < s.width; ++k)
                if (across) fillBox(low + k, s.box.top, low + k, s.box.bottom, s.colour);
                else fillBox(s.box.left, low + k, s.box.right, low + k, s.colour);
            break;
        }
        case Shape::curve: {
            // Short lines between samples, widened by a round pen (the
            // SVG's round stroke), kept off whatever surrounds the plot.
            setColour(s.colour);
            const Plotted& p = *s.plotted;
            const int samples = size * 2;
            const double reach = s.width / 2.0;
            for (int dx = 0; dx < s.width; ++dx)
                for (int dy = 0; dy < s.width; ++dy) {
                    const double cx = dx - (s.width - 1) / 2.0, cy = dy - (s.width - 1) / 2.0;
                    if (cx * cx + cy * cy > reach * reach) continue;
                    const int ox = strokeLow(0, s.width) + dx, oy = strokeLow(0, s.width) + dy;
                    for (int i = 0; i <= samples; ++i) {
                        const double x = p.xLeft + (p.xRight - p.xLeft) * i / samples;
                        const int px = std::clamp(int(mapX(s.box, p, x)) + ox, s.box.left, s.box.right);
                        const int py = std::clamp(int(mapY(s.box, p, p.f(x))) + oy, s.box.top, s.box.bottom);
                        if (i == 0) moveTo(px, py);
                        else lineTo(px, py);
                    }
                }
            break;
        }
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

// A drawing as vectors, painted in the same order: rectangles, lines (on
// the pixels the PNG's cover) and the curve as one polyline.
bool writeIconSvg(const std::string& path, const Drawing& d, int size)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    // Crisp edges: the rectangles and lines stand on whole pixels, as drawn.
    std::fprintf(file,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                 "shape-rendering=\"crispEdges\">\n",
                 size, size, size, size);
    for (const Shape& s : d) {
        const std::string colour = hex(s.colour);
        switch (s.kind) {
        case Shape::fill:
            std::fprintf(file, "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", s.box.left,
                         s.box.top, boxWidth(s.box), boxHeight(s.box), colour.c_str());
            break;
        case Shape::stroke: {
            const bool across = s.box.left == s.box.right;
            const double mid = strokeLow(across ? s.box.left : s.box.top, s.width) + s.width / 2.0;
            const double x1 = across ? mid : s.box.left, x2 = across ? mid : s.box.right + 1;
            const double y1 = across ? s.box.top : mid, y2 = across ? s.box.bottom + 1 : mid;
            std::fprintf(file, "  <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" stroke-width=\"%d\"/>\n",
                         x1, y1, x2, y2, colour.c_str(), s.width);
            break;
        }
        case Shape::curve: {
            const Plotted& p = *s.plotted;
            std::fprintf(file,
                         "  <polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%d\" stroke-linejoin=\"round\" "
                         "shape-rendering=\"geometricPrecision\" points=\"",
                         colour.c_str(), s.width);
            const int samples = 128;
            for (int i = 0; i <= samples; ++i) {
                const double x = p.xLeft + (p.xRight - p.xLeft) * i / samples;
                const double px = std::clamp(mapX(s.box, p, x), s.box.left + 0.5, s.box.right + 0.5);
                const double py = std::clamp(mapY(s.box, p, p.f(x)), s.box.top + 0.5, s.box.bottom + 0.5);
                std::fprintf(file, "%s%.1f,%.1f", i ? " " : "", px, py);
            }
            std::fprintf(file, "\"/>\n");
            break;
        }
        }
    }
    std::fprintf(file, "</svg>\n");
    return std::fclose(file) == 0;
}

// The window icon of one program as a C++ header: each size's palette
// indices and the table setWindowIcons takes, smallest first.
bool writeHeader(const std::string& path, const Program& program)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fprintf(file,
                 "// Made by tools/makeicon: %s's window icon, palette indices row by row.\n"
                 "#pragma once\n\n#include \"window.h\"\n\n#include <cstdint>\n\nnamespace {\n",
                 program.name);
    for (int size : windowSizes) {
        render(program.draw(size), size);
        std::fprintf(file, "\nconstexpr uint8_t windowIcon%d[] = {", size);
        for (int y = 0; y < size; ++y) {
            std::fprintf(file, "\n   ");
            for (int x = 0; x < size; ++x) std::fprintf(file, " %d,", screenPixel(0, x, y));
        }
        std::fprintf(file, "\n};\n");
    }
    std::fprintf(file, "\nconstexpr WindowIcon windowIcons[] = {");
    for (int size : windowSizes) std::fprintf(file, "{%d, windowIcon%d}, ", size, size);
    std::fprintf(file, "};\n\n}   // namespace\n");
    return std::fclose(file) == 0;
}

int cannotWrite(const std::string& path)
{
    std::fprintf(stderr, "makeicon: cannot write %s\n", path.c_str());
    return 1;
}

}   // namespace

int main(int argc, char** argv)
{
    setProgramName("makeicon");
    const bool header = argc == 4 && std::strcmp(argv[1], "--header") == 0;
    if (argc != 2 && !header) {
        std::fprintf(stderr, "usage: makeicon OUTDIR\n       makeicon --header PROGRAM FILE\n");
        return 2;
    }
    useHeadless(Script{});
    setVideoMode(18);
    if (header) {
        for (const Program& program : programs)
            if (std::strcmp(program.name, argv[2]) == 0)
                return writeHeader(argv[3], program) ? 0 : cannotWrite(argv[3]);
        std::fprintf(stderr, "makeicon: no program %s\n", argv[2]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const Program& program : programs) {
        const std::string base = folder + "/" + program.name;
        for (int size : sizes) {
            render(program.draw(size), size);
            const std::string path = base + "-" + std::to_string(size) + ".png";
            if (!writeIconPng(path, size)) return cannotWrite(path);
        }
        if (!writeIconSvg(base + ".svg", program.draw(256), 256)) return cannotWrite(base + ".svg");
    }
    return 0;
}
