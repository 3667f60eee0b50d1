// The view arithmetic, the redraw and the cross-hair on the headless screen,
// in panelplot's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "device.h"
#include "formula.h"
#include "headless.h"
#include "panelimages.h"
#include "plotview.h"
#include "screen.h"

namespace {

const LayoutProfile& L = panelLayout;

// Mode 18 with the three prepared images made the way the panel makes them,
// and a formula accepted through the keyboard.
class PlotViewTest : public ::testing::Test {
protected:
    PanelImages images;

    void SetUp() override { start("0"); }

    void start(const char* formula)
    {
        useHeadless(Script().type(formula).key(keyEnter));
        preparePanelImages(images);
        scanFormula();
        plotView = PlotView{};
        resetView();
    }

    void moveMouse(int x, int y)
    {
        mouseX = int16_t(x);
        mouseY = int16_t(y);
        trackCrossHair(L);
    }

    static int pixel(int x, int y) { return screenPixel(0, x, y); }

    // By default the plot and its frame, not the readout or the formula line.
    static int countColour(int colour, int x1 = 0, int y1 = 0, int x2 = 511, int y2 = 447)
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
        return n;
    }
};

TEST_F(PlotViewTest, InitialViewFigures)
{
    EXPECT_EQ(redrawPlot(L), 2001);
    EXPECT_DOUBLE_EQ(plotView.scaleX, 23.5);
    EXPECT_DOUBLE_EQ(plotView.scaleY, 20.5);
    EXPECT_EQ(plotView.originPixelX, 255);
    EXPECT_EQ(plotView.originPixelY, 225);
    // y = 0 runs along the horizontal axis: the sampled range [-10.851, 9.149)
    // covers columns 20..489; the axis alone reaches 490.
    EXPECT_EQ(pixel(20, 245), 9);
    EXPECT_EQ(pixel(489, 245), 9);
    EXPECT_EQ(pixel(490, 245), 15);
    EXPECT_EQ(pixel(491, 245), 0);
    EXPECT_EQ(countColour(9), 469);   // and one under the vertical hairline, 9 XOR 8
    EXPECT_EQ(pixel(40, 245), 9 ^ 8);
}

TEST_F(PlotViewTest, AxesCrossAtTheFormulaOrigin)
{
    start("100");   // nothing on the plot but the axes and the cross-hair
    redrawPlot(L);
    EXPECT_EQ(pixel(275, 245), 15);
    EXPECT_EQ(pixel(275, 20), 15);
    EXPECT_EQ(pixel(275, 430), 15);
    EXPECT_EQ(pixel(20, 245), 15);
    EXPECT_EQ(countColour(15), 411 + 471 - 1 - 2);   // the cross-hair XORs where it crosses them
    EXPECT_EQ(countColour(15 ^ 8), 2);
    EXPECT_EQ(countColour(9), 0);
    // The cross-hair at (20, 20) from the corner: 470 and 410 pixels long.
    EXPECT_EQ(pixel(100, 40), 8);
    EXPECT_EQ(pixel(489, 40), 8);
    EXPECT_EQ(pixel(490, 40), 0);
    EXPECT_EQ(pixel(40, 429), 8);
    EXPECT_EQ(pixel(40, 430), 0);
}

TEST_F(PlotViewTest, CurveRowBoundsAreStrictBeforeTruncation)
{
    // At span 41 the y scale is 10 and originPixelY 225: the rows 20 and 430
    // come out exactly at 22.5 and -18.5.
    struct Case {
        const char* formula;
        bool drawn;
    };
    const Case cases[] = {{"22.5", false}, {"22.4", true}, {"0-18.5", false}, {"0-18.4", true}};
    for (const Case& c : cases) {
        start(c.formula);
        setSpan(41);
        redrawPlot(L);
        ASSERT_EQ(plotView.originPixelY, 225);
        EXPECT_EQ(countColour(9) > 0, c.drawn) << c.formula;
        EXPECT_EQ(countColour(9, 0, 0, 639, 19) + countColour(9, 0, 430, 639, 479), 0) << c.formula;
    }
}

TEST_F(PlotViewTest, VerticalAxisFollowsThePan)
{
    struct Case {
        int dx;
        int column;
    };   // column -1: no vertical axis
    const Case cases[] = {{-10, 40}, {9, 486}, {10, -1}};
    for (const Case& c : cases) {
        start("100");
        panView(c.dx, 0);
        redrawPlot(L);
        int found = -1;
        for (int x = 0; x < 640; ++x)
            if (pixel(x, 100) == 15 || pixel(x, 100) == (15 ^ 8)) found = x;   // under the hairline: XORed
        EXPECT_EQ(found, c.column) << c.dx;
    }
}

TEST_F(PlotViewTest, ZoomLimitsAndHalfSpans)
{
    setSpan(4);
    zoomIn();
    EXPECT_EQ(plotView.spanUnits, 2);
    zoomIn();
    EXPECT_EQ(plotView.spanUnits, 2);
    setSpan(3);
    zoomIn();
    EXPECT_EQ(plotView.spanUnits, 3);

    resetView();
    for (int i = 0; i < 100; ++i) zoomOut();
    EXPECT_EQ(plotView.spanUnits, 220);
    EXPECT_EQ(plotView.originUnitsX, 110);

    resetView();
    setSpan(1);
    EXPECT_EQ(plotView.originUnitsX, 0.5);
    EXPECT_EQ(plotView.originUnitsY, 0.5);
}

TEST(ReadoutFormat, ThreeSignificantDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2, "2."},
        {0, "0."},
        {-0.0, "0."},
        {-0.25, "-0.25"},
        {0.05, "5.e-002"},
        {1230, "1.23e+003"},
        {-1234, "-1.23e+003"},
        {-0.851064, "-0.851"},
        {0.97561, "0.976"},
        {-10, "-10."},
        {100, "100"},
        {999.4, "999"},
        {99.96, "100."},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {1e-100, "1.e-100"},
        {123456, "1.23e+005"},
    };
    for (const Case& c : cases) {
        char text[16];
        formatReadout(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST_F(PlotViewTest, ReadoutAndCrossHair)
{
    redrawPlot(L);
    moveMouse(235, 205);
    EXPECT_STREQ(readoutTextX, "-0.851");
    EXPECT_STREQ(readoutTextY, "0.976");
    // The lines cross at (255, 225); the old cross-hair is gone.
    EXPECT_EQ(pixel(255, 100), 8);
    EXPECT_EQ(pixel(100, 225), 8);
    EXPECT_EQ(pixel(100, 40), 0);
    EXPECT_GT(countColour(15, 528, 48, 615, 79), 0);   // the texts at column 67

    moveMouse(20, 20);
    EXPECT_STREQ(readoutTextX, "-10.");
    EXPECT_STREQ(readoutTextY, "10.");
}

TEST_F(PlotViewTest, PointerHiddenInsideShownOutside)
{
    redrawPlot(L);
    resetMouse();    // counter -1
    showPointer();   // visible
    moveMouse(100, 100);
    moveMouse(101, 100);
    EXPECT_EQ(pointer.counter, -2);
    moveMouse(101, 100);   // no move: nothing
    EXPECT_EQ(pointer.counter, -2);
    moveMouse(0, 100);   // on the border: not tracked, a show
    EXPECT_EQ(plotView.crossX, 101);
    moveMouse(470, 100);
    EXPECT_EQ(pointer.counter, 0);
    moveMouse(600, 300);
    EXPECT_EQ(pointer.counter, 0);
}

// The plot area and the readout, as colours.
std::vector<int> plotAndReadout()
{
    std::vector<int> p;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if ((x <= 491 && y <= 431) || (x >= 528 && y >= 48 && y < 80)) p.push_back(screenPixel(0, x, y));
    return p;
}

TEST_F(PlotViewTest, MovingTheCrossHairLeavesNoSpecks)
{
    start("x/2+10");   // crosses the vertical axis on the cross-hair's row 40
    redrawPlot(L);
    EXPECT_EQ(pixel(40, 245), 15 ^ 8);   // the cross-hair goes over the axis
    // Across both axes and the curve, then back inside the plot.
    for (auto [x, y] : {std::pair{100, 100}, {255, 225}, {300, 180}, {255, 40}, {400, 300}, {120, 380}})
        moveMouse(x, y);
    const std::vector<int> moved = plotAndReadout();
    redrawPlot(L);   // a fresh redraw with the cross-hair where the mouse left it
    EXPECT_EQ(moved, plotAndReadout());
}

// In trace the lines cross on the curve's own pixel in the cross-hair's
// column: the two hairlines XOR it back to the curve's colour, where
// off the curve they would leave black.  Where f has no value, Y says so
// and no horizontal line is drawn.
TEST_F(PlotViewTest, TraceCrossesOnTheCurvesOwnPixel)
{
    struct Case {
        const char* formula;
        int zoomIns, panX, panY;   // the view before the redraw
        int mouseX, mouseY;
        double (*f)(double);   // nullptr: no value at the crossing's X
        const char* y;
    };
    const Case cases[] = {
        {"x/2", 0, 0, 0, 300, 100, [](double x) { return x / 2; }, "0.957"},
        {"sqr(x)", 0, 0, 0, 300, 100, [](double x) { return std::sqrt(x); }, "1.38"},
        {"sqr(x)", 0, 0, 0, 150, 100, nullptr, "--"},   // the gap left of 0
        {"log(x)", 0, 0, 0, 255, 300, nullptr, "--"},   // a singularity: exactly x = 0
        {"", 0, 0, 0, 300, 100, nullptr, "--"},         // the empty line, taken: no curve anywhere
        {"x*x/8-3", 3, 2, -1, 350, 300, [](double x) { return x * x / 8 - 3; }, "-2.91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        start(c.formula);
        plotView.trace = true;
        for (int i = 0; i < c.zoomIns; ++i) zoomIn();
        panView(c.panX, c.panY);
        redrawPlot(L);
        moveMouse(c.mouseX, c.mouseY);
        const PlotView& v = plotView;
        const int column = L.plotLeft + c.mouseX;
        const double x = double(c.mouseX - v.originPixelX) / v.scaleX;
        char xText[16];
        formatReadout(x, xText);
        EXPECT_STREQ(readoutTextX, xText);
        EXPECT_STREQ(readoutTextY, c.y);
        // The vertical line stays at the pointer's column (over the axis there).
        const int under = column == v.originPixelX + L.plotLeft ? L.axisColour : 0;
        EXPECT_EQ(pixel(column, L.plotTop + 1), under ^ 8);
        int horizontal = 0;   // hairline pixels outside that column
        for (int y = L.plotTop; y < L.curveBottom; ++y) horizontal += pixel(column + 7, y) == 8;
        if (!c.f) {
            EXPECT_EQ(horizontal, 0);
            EXPECT_EQ(v.hairRow, noHairRow);
            continue;
        }
        const int row = int(v.originPixelY + int64_t(-c.f(x) * v.scaleY + L.plotTop));
        EXPECT_EQ(v.hairRow, row - L.plotTop);
        EXPECT_EQ(pixel(column + 7, row), 8);
        EXPECT_EQ(horizontal, 1);
        EXPECT_EQ(pixel(column, row), L.curveColour);
        EXPECT_EQ(pixel(column, c.mouseY + L.plotTop), 8);   // nothing at the pointer's own row
    }
}

// Trace off gives back the ordinary cross-hair exactly: the screen and the
// readout of a run that never traced, after moves in trace on and off,
// across the gap and out of the plot's rows.
TEST_F(PlotViewTest, TraceOffEqualsNoTrace)
{
    const std::pair<int, int> moves[] = {{100, 100}, {260, 225}, {300, 30}, {120, 380}, {400, 200}};
    start("sqr(x)*4");
    redrawPlot(L);
    for (auto [x, y] : moves) moveMouse(x, y);
    const std::vector<int> never = plotAndReadout();

    start("sqr(x)*4");
    toggleTrace();
    redrawPlot(L);
    for (auto [x, y] : moves) moveMouse(x, y);
    const std::vector<int> traced = plotAndReadout();
    redrawPlot(L);   // moving in trace leaves no specks either
    EXPECT_EQ(traced, plotAndReadout());
    toggleTrace();
    redrawPlot(L);   // what the key's redraw shows
    EXPECT_EQ(never, plotAndReadout());
    EXPECT_NE(never, traced);
    moveMouse(50, 50);
    for (auto [x, y] : moves) moveMouse(x, y);
    EXPECT_EQ(never, plotAndReadout());
    EXPECT_FALSE(plotView.trace);
}

TEST_F(PlotViewTest, EveryRedrawWritesTheReadoutOfItsCrossHair)
{
    redrawPlot(L);   // the cross-hair at (20, 20) from the plot's corner
    EXPECT_STREQ(readoutTextX, "-10.");
    EXPECT_STREQ(readoutTextY, "10.");
    moveMouse(235, 205);
    zoomIn();   // span 18: the same pixel is nearer the origin
    redrawPlot(L);
    EXPECT_STREQ(readoutTextX, "-0.766");
    EXPECT_STREQ(readoutTextY, "0.878");
    panView(-1, 0);
    redrawPlot(L);
    EXPECT_STREQ(readoutTextX, "0.268");
    // What the screen shows is the text, after blanking the old one.
    const std::vector<int> shown = plotAndReadout();
    moveMouse(236, 205);
    moveMouse(235, 205);
    EXPECT_EQ(shown, plotAndReadout());
}

TEST_F(PlotViewTest, FarViewsStayDefined)
{
    // Far in both directions: nothing of the curve or the axes is in view,
    // and the readout gives the true coordinates.
    start("sin(x)/x*5");
    setSpan(2);
    plotView.originUnitsX = 1e7;
    plotView.originUnitsY = 1e7;
    EXPECT_GE(redrawPlot(L), 2000);
    EXPECT_EQ(plotView.originPixelX, 2350000020);
    EXPECT_EQ(countColour(9) + countColour(15), 0);
    moveMouse(235, 205);
    EXPECT_STREQ(readoutTextX, "-1.e+007");
    EXPECT_STREQ(readoutTextY, "1.e+007");

    // Far in x only: a constant still shows at its row, with the horizontal
    // axis under it.
    start("0.5");
    setSpan(2);
    plotView.originUnitsX = 1e7;
    redrawPlot(L);
    // (Truncation toward zero of the negative view column may add column 490.)
    EXPECT_GE(countColour(9, 20, 143, 490, 143), 470);
    EXPECT_EQ(countColour(9), countColour(9, 20, 143, 490, 143));
    EXPECT_EQ(countColour(15, 0, 245, 639, 245), 470);   // and 15 XOR 8 under the vertical hairline
    EXPECT_EQ(countColour(15), 470);

    // A million units wide after many zoom-outs: the origin stays in view.
    start("sin(x)/x*5");
    while (plotView.spanUnits < 1e6) zoomOut();
    redrawPlot(L);
    EXPECT_EQ(plotView.originPixelX, 255);
    EXPECT_EQ(pixel(275, 100), 15);
    moveMouse(235, 205);
    EXPECT_STREQ(readoutTextX, "-4.26e+004");
    EXPECT_STREQ(readoutTextY, "4.88e+004");
}

TEST(TruncToPixel, SaturatesAndMapsNaNToZero)
{
    EXPECT_EQ(truncToPixel(-2.9), -2);
    EXPECT_EQ(truncToPixel(1e300), INT32_MAX);
    EXPECT_EQ(truncToPixel(-1e300), INT32_MIN);
    EXPECT_EQ(truncToPixel(std::nan("")), 0);
}

// The start-up's fatal stop: any missing buffer calls it, the hairlines'
// test before the others'.  The stop here returns, so both tests show.
int stopsCalled;
void countStop() { ++stopsCalled; }

TEST(PreparedImages, AMissingBufferStopsTheStartUp)
{
    unsigned char buffer[1];
    struct Case {
        bool lineH, lineV, block, extra;
        int stops;
    };
    const Case cases[] = {
        {true, true, true, true, 0},  {false, true, true, true, 1}, {true, false, true, true, 1},
        {true, true, false, true, 1}, {true, true, true, false, 1}, {false, true, false, true, 2},
    };
    for (const Case& c : cases) {
        hairlineImageH = c.lineH ? buffer : nullptr;
        hairlineImageV = c.lineV ? buffer : nullptr;
        clearBlockImage = c.block ? buffer : nullptr;
        stopsCalled = 0;
        stopUnlessImagesAllocated(countStop, {buffer, c.extra ? buffer : nullptr});
        EXPECT_EQ(stopsCalled, c.stops) << c.lineH << c.lineV << c.block << c.extra;
    }
    clearBlockImage = hairlineImageH = hairlineImageV = nullptr;
}

}   // namespace
