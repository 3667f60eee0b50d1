// plotview.cpp - the view state, the redraw of the plot area and the
// cross-hair with its readout.
#include "plotview.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device.h"
#include "formula.h"
#include "keycodes.h"

PlotView plotView;

const LayoutProfile panelLayout = {
    20,  20,        // plotLeft, plotTop
    470, 410,       // plotWidth, plotHeight
    471, 206,       // clearBlockWidth, clearBlockHeight
    205,            // clearBlockStep
    470, 410,       // hairlineLengthH, hairlineLengthV
    8,              // hairlineColour
    15,             // axisColour
    470, 410,       // axisLengthX, axisLengthY
    9,              // curveColour
    430,            // curveBottom
    470, 410,       // trackLimitX, trackLimitY
    4,   5,   67,   // readoutRowX, readoutRowY, readoutColumn
};

char readoutTextX[16];
char readoutTextY[16];

namespace {

// Wide pixel values stay within +-2^61 so that the sum of two never overflows.
constexpr int64_t wideLimit = int64_t(1) << 61;
// The graphics layer gets an origin within +-2^30 and positions within
// +-2^29 of the screen, so view = screen - origin always fits an int.
constexpr int64_t originLimit = int64_t(1) << 30;

// About 2000 samples per redraw; the cap only matters in a view so far out
// that adding the step no longer moves x, which would never end.
constexpr int sampleLimit = 4096;

int64_t truncWide(double value)
{
    if (!(value == value)) return 0;
    if (value >= double(wideLimit)) return wideLimit;
    if (value <= -double(wideLimit)) return -wideLimit;
    return int64_t(value);
}

int64_t clampWide(int64_t value, int64_t limit) { return value < -limit ? -limit : value > limit ? limit : value; }

// The view origin a redraw hands to the graphics layer; screen positions
// near the screen become view positions relative to it.
struct DeviceOrigin {
    int64_t x, y;
    int viewX(int64_t screenX) const { return int(screenX - x); }
    int viewY(int64_t screenY) const { return int(screenY - y); }
};

// An axis line's end, clipped to just past the screen's edge (-1 or size) so
// that the graphics layer never sees a far-away endpoint.
int64_t nearScreen(int64_t v, int size) { return v < -1 ? -1 : v > size ? size : v; }

// Vertical line at screen column x from row y1 to y2, clipped to the screen.
void verticalLine(const DeviceOrigin& o, int64_t x, int64_t y1, int64_t y2, int width, int height)
{
    if (x < 0 || x >= width) return;
    moveTo(o.viewX(x), o.viewY(nearScreen(y1, height)));
    lineTo(o.viewX(x), o.viewY(nearScreen(y2, height)));
}

// Horizontal line at screen row y from column x1 to x2, clipped to the screen.
void horizontalLine(const DeviceOrigin& o, int64_t y, int64_t x1, int64_t x2, int width, int height)
{
    if (y < 0 || y >= height) return;
    moveTo(o.viewX(nearScreen(x1, width)), o.viewY(y));
    lineTo(o.viewX(nearScreen(x2, width)), o.viewY(y));
}

// Puts an image with its top-left corner at a screen position.
void putAtScreen(int x, int y, const unsigned char* image, int action)
{
    ViewPoint p = screenToView(x, y);
    putImage(p.x, p.y, image, action);
}

// The cross-hair as drawn: the horizontal line at hairRow, if any.
void xorCrossHair(const LayoutProfile& layout)
{
    const PlotView& v = plotView;
    if (v.hairRow != noHairRow) putAtScreen(layout.plotLeft, layout.plotTop + v.hairRow, hairlineImageH, putXor);
    putAtScreen(layout.plotLeft + v.crossX, layout.plotTop, hairlineImageV, putXor);
}

// Removes the zeros at the end of the fraction in text[begin, end), keeping
// the point; returns the new end.
int trimFraction(char* text, int begin, int end)
{
    const char* point = static_cast<const char*>(std::memchr(text + begin, '.', end - begin));
    if (!point) return end;
    while (end > begin && text[end - 1] == '0') --end;
    return end;
}

// Where the cross-hair at (crossX, crossY) crosses and what the readout
// says, with the scales and origin of the last redraw: the crossing's
// coordinates, or in trace X and f(X) with the line at f(X)'s row.
void placeCrossHair(const LayoutProfile& layout)
{
    PlotView& v = plotView;
    const double x = double(v.crossX - v.originPixelX) / v.scaleX;
    formatReadout(x, readoutTextX);
    if (!v.trace) {
        v.hairRow = v.crossY;
        formatReadout(double(v.originPixelY - v.crossY) / v.scaleY, readoutTextY);
        return;
    }
    // As the redraw takes a sample: the row unrounded against strict bounds.
    mathFault = 0;
    const double r = evaluateFormula(x);
    const double row = r * v.scaleY + layout.plotTop;
    v.hairRow = noHairRow;
    if (mathFault != 0 || !std::isfinite(r)) {
        std::strcpy(readoutTextY, noValueText);
        return;
    }
    formatReadout(-r, readoutTextY);
    if (double(layout.plotTop - v.originPixelY) < row && row < double(layout.curveBottom - v.originPixelY)) {
        v.hairRow = int16_t(v.originPixelY + int64_t(row) - layout.plotTop);
    }
}

void writeReadout(const LayoutProfile& layout)
{
    static constexpr char blank[] = "           ";   // 11 spaces
    setTextPosition(layout.readoutRowX, layout.readoutColumn);
    outText(blank);
    setTextPosition(layout.readoutRowY, layout.readoutColumn);
    outText(blank);
    setTextPosition(layout.readoutRowX, layout.readoutColumn);
    outText(readoutTextX);
    setTextPosition(layout.readoutRowY, layout.readoutColumn);
    outText(readoutTextY);
}

}   // namespace

int32_t truncToPixel(double value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

void resetView()
{
    plotView.spanUnits = 20;
    plotView.originUnitsX = 10;
    plotView.originUnitsY = 10;
    plotView.crossX = 20;
    plotView.crossY = 20;
}

void panView(int dx, int dy)
{
    plotView.originUnitsX += dx;
    plotView.originUnitsY += dy;
}

void zoomIn()
{
    if (plotView.spanUnits > 3) {
        plotView.spanUnits -= 2;
        plotView.originUnitsX -= 1;
        plotView.originUnitsY -= 1;
    }
}

void zoomOut()
{
    plotView.spanUnits += 2;
    plotView.originUnitsX += 1;
    plotView.originUnitsY += 1;
}

void panForArrow(int scanCode)
{
    switch (scanCode) {
    case scanUp: panView(0, +1); break;
    case scanLeft: panView(+1, 0); break;
    case scanRight: panView(-1, 0); break;
    case scanDown: panView(0, -1); break;
    default: break;
    }
}

void toggleTrace() { plotView.trace = !plotView.trace; }

void setSpan(int newSpan)
{
    double d = (newSpan - plotView.spanUnits) / 2;
    plotView.originUnitsX += d;
    plotView.originUnitsY += d;
    plotView.spanUnits = newSpan;
}

int redrawPlot(const LayoutProfile& layout)
{
    PlotView& v = plotView;

    // The clear is at screen positions, converted with the origin of the
    // previous redraw.
    putAtScreen(layout.plotLeft, layout.plotTop, clearBlockImage, putOverwrite);
    putAtScreen(layout.plotLeft, layout.plotTop + layout.clearBlockStep, clearBlockImage, putOverwrite);

    v.scaleX = layout.plotWidth / v.spanUnits;
    v.scaleY = layout.plotHeight / v.spanUnits;
    v.originPixelX = truncWide(v.scaleX * v.originUnitsX + layout.plotLeft);
    v.originPixelY = truncWide(v.scaleY * v.originUnitsY + layout.plotTop);
    const DeviceOrigin origin = {clampWide(v.originPixelX, originLimit), clampWide(v.originPixelY, originLimit)};
    setViewOrigin(int(origin.x), int(origin.y));

    const int width = videoWidth(), height = videoHeight();
    const double firstX = -v.originUnitsX - layout.plotLeft / v.scaleX;
    const double endX = (layout.plotWidth / v.scaleX - v.originUnitsX) - layout.plotLeft / v.scaleX;

    setColour(layout.axisColour);
    if (firstX <= 0 && 0 < endX) {
        verticalLine(origin, v.originPixelX + layout.plotLeft, v.originPixelY + truncWide(-v.originUnitsY * v.scaleY),
                     v.originPixelY + truncWide(layout.axisLengthY - v.originUnitsY * v.scaleY), width, height);
    }
    const int64_t axisRow = v.originPixelY + layout.plotTop;
    if (layout.plotTop < axisRow && axisRow < layout.curveBottom) {
        horizontalLine(origin, axisRow, v.originPixelX + truncWide(-v.originUnitsX * v.scaleX),
                       v.originPixelX + truncWide(layout.axisLengthX - v.originUnitsX * v.scaleX), width, height);
    }

    // The curve: the row bounds are strict and tested on the unrounded row;
    // !(lo < row && row < hi) also drops a NaN from a fault while scaling.
    setColour(layout.curveColour);
    const double step = v.spanUnits * 0.0005;
    const double lo = double(layout.plotTop - v.originPixelY);
    const double hi = double(layout.curveBottom - v.originPixelY);
    const double scaleX = v.scaleX, scaleY = v.scaleY;
    const double left = layout.plotLeft, top = layout.plotTop;
    int count = 0;
    for (double x = firstX; x < endX && count < sampleLimit; x += step) {
        ++count;
        mathFault = 0;
        const double r = evaluateFormula(x);
        const double row = r * scaleY + top;
        if (mathFault != 0 || !(lo < row && row < hi)) continue;
        const int64_t sx = v.originPixelX + truncWide(x * scaleX + left);
        const int64_t sy = v.originPixelY + int64_t(row);
        if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
        setPixel(origin.viewX(sx), origin.viewY(sy));
    }

    // The cross-hair goes over the finished plot, so the XOR that moves it
    // away gives back exactly what it covered; the readout names it in the
    // view just drawn.
    placeCrossHair(layout);
    xorCrossHair(layout);
    writeReadout(layout);
    return count;
}

void trackCrossHair(const LayoutProfile& layout)
{
    PlotView& v = plotView;
    if (mouseX == v.crossX && mouseY == v.crossY) return;
    if (!(0 < mouseX && mouseX < layout.trackLimitX && 0 < mouseY && mouseY < layout.trackLimitY)) {
        showPointer();
        return;
    }
    hidePointer();
    xorCrossHair(layout);
    v.crossX = mouseX;
    v.crossY = mouseY;
    placeCrossHair(layout);
    xorCrossHair(layout);
    writeReadout(layout);
}

void formatReadout(double value, char* text)
{
    if (!std::isfinite(value)) {
        std::snprintf(text, 16, "%g", value);
        return;
    }
    // The exponent of the leading digit, read from an exact-enough rendering
    // (log10 can be off by one next to a power of ten).
    int e = -1;
    if (value == 0) {
        value = 0;   // no "-0."
    } else {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.17e", std::fabs(value));
        e = std::atoi(std::strchr(digits, 'e') + 1);
    }
    if (-1 <= e && e <= 2) {
        int n = std::snprintf(text, 16, "%.*f", 2 - e, value);
        text[trimFraction(text, 0, n)] = '\0';
        return;
    }
    char mantissa[32];
    std::snprintf(mantissa, sizeof mantissa, "%.2e", value);
    char* mark = std::strchr(mantissa, 'e');
    const int exponent = std::atoi(mark + 1);
    int end = trimFraction(mantissa, 0, int(mark - mantissa));
    mantissa[end] = '\0';
    std::snprintf(text, 16, "%.5se%c%03d", mantissa, exponent < 0 ? '-' : '+', std::abs(exponent) % 1000);
}
