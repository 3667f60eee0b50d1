// The panel edition driven through its entry point on the headless backend.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "device.h"
#include "eventloop.h"
#include "formula.h"
#define FRESHRUN_PANEL
#include "freshrun.h"
#include "headless.h"
#include "panel.h"
#include "plotview.h"
#include "pngfile.h"
#include "screen.h"
#include "pngpaths.h"

namespace {

int pixel(int x, int y) { return screenPixel(0, x, y); }

HeadlessRun run(const Script& script) { return runHeadless(freshPanelMain, script); }

// A formula typed and accepted: the event loop has drawn it once.
Script formula(const char* text = "sin(x)/x*5") { return Script().type(text).key(keyEnter); }

// A poll pass looks for a key, then reads the mouse, each taking one script
// step; a mouse state given twice is the one the pass reads.
Script& hold(Script& s, int x, int y, int buttons) { return s.mouse(x, y, buttons).mouse(x, y, buttons); }

// ---- start-up screen ----

// The golden start-up screen; PANEL_UPDATE_GOLDEN=1 rewrites it from the
// current build (only when the drawing is meant to change).
TEST(PanelScreen, StartUpMatchesGolden)
{
    const std::string golden = PANEL_GOLDEN_DIR "/startup.png";
    run(Script());
    if (std::getenv("PANEL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writeScreenPng(golden.c_str()));
    }
    int width = 0, height = 0;
    std::vector<uint32_t> expected;
    ASSERT_TRUE(readPng(golden.c_str(), width, height, expected));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (paletteRgb[pixel(x, y)] != expected[size_t(y) * 640 + x] && differing++ < 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") colour " << pixel(x, y);
            }
    EXPECT_EQ(differing, 0);
}

TEST(PanelScreen, CornersLabelsAndTemporaryBorder)
{
    HeadlessRun r = run(Script());
    EXPECT_TRUE(r.endedByScript);
    EXPECT_EQ(pixel(610, 444), 0);   // raised button: top-right black
    EXPECT_EQ(pixel(500, 10), 15);   // sunken frame: top-right white
    EXPECT_EQ(pixel(15, 15), 3);     // the cyan band
    EXPECT_EQ(pixel(20, 20), 3);     // the outline, until the first redraw
    EXPECT_EQ(pixel(100, 100), 0);   // the plot area
    EXPECT_EQ(pixel(5, 5), 7);
    EXPECT_EQ(pixel(560, 60), 0);    // the readout box
    EXPECT_EQ(pixel(565, 300), 7);   // inside the slider track, no knob yet

    // Label cells: white glyphs on grey, no black cell background left.  The
    // button bevels' inner bottom lines cross the last pixel row of the
    // button labels' cells, so those rows are left out.
    const Box labels[] = {{512, 48, 519, 63}, {512, 64, 519, 79}, {544, 416, 583, 430}, {536, 448, 591, 462}};
    for (const Box& a : labels) {
        int white = 0, other = 0;
        for (int y = a.top; y <= a.bottom; ++y)
            for (int x = a.left; x <= a.right; ++x) {
                white += pixel(x, y) == 15;
                other += pixel(x, y) != 15 && pixel(x, y) != 7;
            }
        EXPECT_GT(white, 0) << a.left << "," << a.top;
        EXPECT_EQ(other, 0) << a.left << "," << a.top;
    }
    // The temporary border round the right panel leaves no trace; the
    // formula line's box, wide enough for 60 characters and the caret,
    // reaches across it.
    for (int y = 0; y < 480; ++y) {
        EXPECT_EQ(pixel(507, y), y >= 446 && y <= 463 ? 0 : 7) << y;
        EXPECT_EQ(pixel(639, y), 7) << y;
    }
    for (int x = 507; x < 640; ++x) EXPECT_EQ(pixel(x, 0), 7) << x;

    // The pointer stands at (20, 20), still hidden after the mouse reset.
    EXPECT_EQ(pointer.x, 20);
    EXPECT_EQ(pointer.y, 20);
    EXPECT_LT(pointer.counter, 0);
}

// ---- the event loop ----

TEST(PanelLoop, FirstFormulaIsDrawnAtOnce)
{
    HeadlessRun r = run(formula());
    EXPECT_TRUE(r.endedByScript);
    EXPECT_EQ(pixel(20, 20), 0);           // the redraw blackened the outline
    EXPECT_EQ(pixel(275, 245 - 102), 9);   // sin(x)/x*5 tops out at y = 5, row 143
    EXPECT_EQ(sliderKnobY, 282);
    // The knob: raised bevel round a grey face, 21x21 at (555, 282).
    EXPECT_EQ(pixel(555, 282), 15);
    EXPECT_EQ(pixel(575, 302), 0);
    EXPECT_EQ(pixel(565, 292), 7);
    EXPECT_EQ(pixel(576, 303), 7);
}

TEST(PanelLoop, PlusAndMinusMoveTheKnobBelowSpan41)
{
    run(formula().type("+++++"));
    EXPECT_EQ(plotView.spanUnits, 10);
    EXPECT_EQ(sliderKnobY, 252);
    EXPECT_EQ(pixel(555, 252), 15);
    EXPECT_EQ(pixel(555, 282), 7);   // the track is back where the knob was

    run(formula().type("----------"));
    EXPECT_EQ(plotView.spanUnits, 40);
    EXPECT_EQ(sliderKnobY, 342);
    run(
        formula().type("----------"
                       "-"));
    EXPECT_EQ(plotView.spanUnits, 42);
    EXPECT_EQ(sliderKnobY, 342);
    run(
        formula().type("----------"
                       "-+"));
    EXPECT_EQ(plotView.spanUnits, 40);
    EXPECT_EQ(sliderKnobY, 342);

    run(formula().type("++++++++++"));   // + at span 2 changes nothing
    EXPECT_EQ(plotView.spanUnits, 2);
    EXPECT_EQ(sliderKnobY, 228);
}

TEST(PanelLoop, KnobPressSetsTheSpanAtOnce)
{
    Script s = formula();
    run(hold(s, 560, 292, 1).mouse(560, 292, 0));
    EXPECT_EQ(sliderKnobY, 292);
    EXPECT_EQ(plotView.spanUnits, 23);
    EXPECT_EQ(plotView.originUnitsX, 11.5);
    EXPECT_EQ(plotView.originUnitsY, 11.5);
}

// A press on the knob keeps it while the button is held, wherever the
// pointer goes: the knob follows the row kept inside the track and stays
// where the release leaves it.
TEST(PanelLoop, TheKnobHoldsOnWhereverThePointerGoes)
{
    struct Case {
        int x, y, knob, span;
    };
    const Case cases[] = {
        {560, 226, 226, 1},   {560, 225, 226, 1},  {560, 349, 349, 42}, {560, 350, 349, 42},
        {560, -5000, 226, 1}, {300, 0, 226, 1},    {100, 479, 349, 42}, {640, 300, 300, 26},
        {20, 260, 260, 12},   {565, 454, 349, 42},   // over EXIT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Script s = formula();
        HeadlessRun r = run(hold(s, 560, 292, 1).mouse(560, 270, 1).mouse(c.x, c.y, 1).mouse(c.x, c.y, 0).idle(4));
        EXPECT_TRUE(r.endedByScript);
        EXPECT_EQ(r.pauses, 0);
        EXPECT_EQ(sliderKnobY, c.knob);
        EXPECT_EQ(plotView.spanUnits, c.span);
        EXPECT_EQ(pixel(555, c.knob), 15);   // the knob is drawn there
    }
}

// NEW and EXIT act only for a press begun on them: a drag from the knob,
// the plot or a band passing over them or released there does nothing.
TEST(PanelLoop, ButtonsActOnlyForAPressBegunOnThem)
{
    const Box buttons[] = {{565, 454, 0, 0}, {565, 422, 0, 0}};   // EXIT, NEW: a point inside
    for (const Box& b : buttons) {
        struct Case {
            const char* from;
            int x, y;
        };
        const Case cases[] = {{"the knob", 565, 292}, {"the plot", 300, 200}, {"the right band", 495, 422}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from << " to " << b.left << "," << b.top);
            Script s = formula();
            HeadlessRun r = run(hold(s, c.x, c.y, 1).mouse(b.left, b.top, 1).idle(4).mouse(b.left, b.top, 0).idle(4));
            EXPECT_TRUE(r.endedByScript);
            EXPECT_EQ(r.pauses, 0);   // no press animation
            EXPECT_EQ(screen.mode, 18);
        }
    }
}

// The headless clock counts one millisecond per input point: a held band
// pans on the press, then every 100 points.
TEST(PanelLoop, HeldEdgeBandsPanOnThePressThenTenTimesASecond)
{
    struct Case {
        Script script;
        int pansLeft, pansUp;
    };
    const Case cases[] = {
        {formula().mouse(5, 5, 1).idle(20), 1, 1},
        {formula().mouse(5, 5, 1).idle(1000), 11, 11},
        {formula().mouse(5, 200, 1).idle(1000), 11, 0},
        // A second press acts at once, however soon.
        {formula().mouse(5, 200, 1).idle(10).mouse(5, 200, 0).idle(4).mouse(5, 200, 1).idle(10), 2, 0},
    };
    for (const Case& c : cases) {
        run(c.script);
        EXPECT_EQ(plotView.originUnitsX - 10, c.pansLeft);
        EXPECT_EQ(plotView.originUnitsY - 10, c.pansUp);
    }
    EXPECT_EQ(plotView.crossX, 5);   // the cross-hair follows every pass
    EXPECT_EQ(plotView.crossY, 200);
}

TEST(PanelLoop, ExitButtonActsOnlyInsideItsBox)
{
    struct Case {
        int x, y;
        bool exits;
    };
    const Case cases[] = {{521, 445, true}, {520, 445, false}, {610, 445, false}, {609, 463, true}};
    for (const Case& c : cases) {
        HeadlessRun r = run(formula().mouse(c.x, c.y, 1));
        EXPECT_EQ(!r.endedByScript, c.exits) << c.x << "," << c.y;
        if (!c.exits) continue;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.pauses, 1);
        EXPECT_EQ(screen.mode, 0);
        EXPECT_LT(pointer.counter, 0);
    }
}

TEST(PanelLoop, NewButtonAsksForAnotherFormula)
{
    Script s = formula().key('+').idle(4);
    HeadlessRun r = run(hold(s, 600, 420, 1).mouse(600, 420, 0).type("5").key(keyEnter));
    EXPECT_TRUE(r.endedByScript);
    EXPECT_EQ(r.pauses, 1);
    EXPECT_EQ(plotView.spanUnits, 20);   // the view is reset for the new formula
    EXPECT_EQ(sliderKnobY, 282);
    EXPECT_STREQ(formulaText, "5");
    int curve = 0;   // y = 5 runs along row 143
    for (int x = 20; x < 490; ++x) curve += pixel(x, 143) == 9;
    EXPECT_GT(curve, 400);
}

// A tap: pressed and released at consecutive input points, so that with
// one alignment no read sees the button down.  Either way it acts once.
TEST(PanelLoop, ATapOnNewOrExitActs)
{
    for (int offset : {0, 1}) {
        SCOPED_TRACE(offset ? "pressed at the mouse read" : "pressed at the key check");
        HeadlessRun r = run(formula().idle(offset).mouse(565, 454, 1).mouse(565, 454, 0));
        EXPECT_FALSE(r.endedByScript);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.pauses, 1);

        r = run(formula().key('+').idle(4 + offset).mouse(565, 422, 1).mouse(565, 422, 0).type("10").key(keyEnter));
        EXPECT_TRUE(r.endedByScript);
        EXPECT_EQ(r.pauses, 1);
        EXPECT_EQ(plotView.spanUnits, 20);
        EXPECT_STREQ(formulaText, "10");
    }
}

// The wheel: a notch away from the user is a +, toward a -, a pass taking
// every notch that came; the screen and knob end as the keys leave them,
// and lastKey is not the wheel's.
TEST(PanelLoop, TheWheelZoomsAsPlusAndMinus)
{
    struct Case {
        int notches;
        const char* keys;
        int span, knob;
    };
    const Case cases[] = {
        {1, "+", 18, 276},
        {-1, "-", 22, 288},
        {3, "+++", 14, 264},
        {10, "++++++++++", 2, 228},
        {-11, "-----------", 42, 342},
        {-2, "--", 24, 294},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        run(formula().mouse(300, 150).idle(4).type(c.keys).idle(4));
        const std::vector<uint8_t> byKeys(screen.pixels[0], screen.pixels[0] + 640 * 480);
        run(formula().mouse(300, 150).idle(4).wheel(c.notches).idle(4));
        EXPECT_EQ(plotView.spanUnits, c.span);
        EXPECT_EQ(sliderKnobY, c.knob);
        EXPECT_EQ(lastKey, 0);
        EXPECT_TRUE(std::vector<uint8_t>(screen.pixels[0], screen.pixels[0] + 640 * 480) == byKeys);
    }
}

// The formula line takes no wheel and no tap: nothing is typed, and once
// the line is accepted neither zooms nor presses a button.
TEST(PanelLoop, WheelAndTapsAtTheFormulaLineAreDropped)
{
    const Script scripts[] = {
        Script().wheel(3).type("x").wheel(-2).idle(3).key(keyEnter),
        formula().key(keyEnter).wheel(-4).type("x").key(keyEnter),
        Script().type("x").mouse(565, 454, 1).mouse(565, 454, 0).mouse(565, 422, 1).mouse(565, 422, 0).key(keyEnter),
    };
    for (Script s : scripts) {
        HeadlessRun r = run(s.idle(20));
        EXPECT_TRUE(r.endedByScript);
        EXPECT_EQ(r.pauses, 0);
        EXPECT_STREQ(formulaText, "x");
        EXPECT_EQ(plotView.spanUnits, 20);
        EXPECT_EQ(sliderKnobY, 282);
    }
}

// After each way the view changes, X and Y name the crossing shown, in the
// view just drawn, though the mouse has not moved since.
TEST(PanelLoop, TheReadoutNamesTheCrossingAfterEveryRedraw)
{
    struct Case {
        const char* name;
        Script script;
    };
    Case cases[] = {
        {"+", formula().mouse(235, 205).idle(4).key('+').idle(4)},
        {"an arrow", formula().mouse(235, 205).idle(4).extended(scanRight).idle(4)},
        {"a band", formula().mouse(235, 205).idle(4).mouse(5, 200, 1).idle(2).mouse(5, 200, 0).idle(4)},
        {"the slider", formula().mouse(235, 205).idle(4).mouse(565, 292, 1).idle(2).mouse(565, 292, 0).idle(4)},
        {"NEW",
         formula().mouse(235, 205).idle(4).key('-').mouse(565, 422, 1).mouse(565, 422, 0).type("x").key(keyEnter)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.script.idle(4));
        const PlotView& v = plotView;
        char x[16], y[16];
        formatReadout(double(v.crossX - v.originPixelX) / v.scaleX, x);
        formatReadout(double(v.originPixelY - v.crossY) / v.scaleY, y);
        EXPECT_STREQ(readoutTextX, x);
        EXPECT_STREQ(readoutTextY, y);
    }
    // The figures themselves, for two of them: after Right the origin stands
    // at column 251, four pixels left of the crossing at 255.
    run(formula().mouse(235, 205).idle(4).extended(scanRight).idle(4));
    EXPECT_STREQ(readoutTextX, "0.17");
    EXPECT_STREQ(readoutTextY, "0.976");
    run(formula()
            .mouse(235, 205)
            .idle(4)
            .key('-')
            .mouse(565, 422, 1)
            .mouse(565, 422, 0)
            .type("x")
            .key(keyEnter)
            .idle(4));
    EXPECT_STREQ(readoutTextX, "-10.");   // the new formula's cross-hair at (20, 20)
    EXPECT_STREQ(readoutTextY, "10.");
}

// T or t toggles trace; moving, panning, zooming and a new formula keep it,
// and its readout's Y is f at the X shown.
TEST(PanelLoop, TraceStaysOnThroughViewChangesAndNewFormulas)
{
    struct Case {
        const char* name;
        Script script;
        bool trace;
        double slope;   // f(x) = slope * x
    };
    Case cases[] = {
        {"T and a move", formula("x/2").key('T').mouse(300, 100).idle(4), true, 0.5},
        {"a pan, + and the wheel",
         formula("x/2").key('t').mouse(300, 100).idle(4).extended(scanRight).key('+').wheel(-3).idle(4), true, 0.5},
        {"a new formula", formula("x/2").key('T').mouse(300, 100).idle(4).key(keyEnter).type("3x").key(keyEnter), true,
         3},
        {"T twice", formula("x/2").key('T').mouse(300, 100).idle(4).key('t').idle(4), false, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.script.idle(4));
        const PlotView& v = plotView;
        EXPECT_EQ(v.trace, c.trace);
        const double x = double(v.crossX - v.originPixelX) / v.scaleX;
        char y[16];
        formatReadout(c.trace ? c.slope * x : double(v.originPixelY - v.crossY) / v.scaleY, y);
        EXPECT_STREQ(readoutTextY, y);
        EXPECT_EQ(v.crossX, 300);
    }
}

TEST(PanelLoop, OtherKeysRedrawUnchanged)
{
    run(formula());
    std::vector<uint8_t> before(screen.pixels[0], screen.pixels[0] + 640 * 480);
    run(formula().extended(scanF1));   // F1
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(plotView.spanUnits, 20);
    EXPECT_EQ(plotView.originUnitsX, 10);
    EXPECT_EQ(std::vector<uint8_t>(screen.pixels[0], screen.pixels[0] + 640 * 480), before);
}

TEST(PanelLoop, ArrowsPan)
{
    run(formula()
            .extended(scanUp)
            .extended(scanLeft)
            .extended(scanLeft)
            .extended(scanRight)
            .extended(scanDown)
            .extended(scanDown));
    EXPECT_EQ(plotView.originUnitsX, 11);
    EXPECT_EQ(plotView.originUnitsY, 9);
}

TEST(PanelLoop, EscRestoresTheStartUpMode)
{
    HeadlessRun r = run(formula().key(keyEscape));
    EXPECT_FALSE(r.endedByScript);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(screen.mode, 0);
    EXPECT_LT(pointer.counter, 0);
    EXPECT_EQ(knobImage, nullptr);   // the images are freed
    EXPECT_EQ(clearBlockImage, nullptr);
}

TEST(PanelLoop, PointerHiddenUntilItLeavesTheTrackingRegion)
{
    run(formula().mouse(100, 100).mouse(120, 100).mouse(140, 100));
    EXPECT_LT(pointer.counter, 0);
    // Every pass outside the region asks for a show until all hides are undone.
    run(formula().mouse(100, 100).mouse(120, 100).mouse(140, 100).mouse(600, 300).idle(12));
    EXPECT_EQ(pointer.counter, 0);
}

// ---- banner ----

std::string bannerUnder(const char* locale, const char* localeFolder = nullptr)
{
    setenv("LC_ALL", locale, 1);
    if (localeFolder != nullptr) setenv("LOCPATH", localeFolder, 1);
    const char* argv[] = {"panelplot", "-x"};
    testing::internal::CaptureStdout();
    HeadlessRun r = runHeadless(freshPanelMain, Script(), 2, argv);
    std::string out = testing::internal::GetCapturedStdout();
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    EXPECT_FALSE(r.endedByScript);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(screen.mode, 0);
    return out;
}

// UTF-8 everywhere but under a code page 866 locale, made for the test
// with localedef.
TEST(PanelBanner, Utf8UnlessTheLocaleIsCodePage866)
{
    const std::string utf8 = "\nПрограмма построения графиков функций одного аргумента\nСоставил Эрдан, 1997\n";
    EXPECT_EQ(bannerUnder("C.UTF-8"), utf8);
    EXPECT_EQ(bannerUnder("C"), utf8);

    std::string folder = testing::TempDir() + "locale_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string make = "localedef -f IBM866 -i ru_RU '" + folder + "/ru_RU.IBM866' >/dev/null 2>&1";
    if (system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a code page 866 locale here";
    const std::string cp866 = bannerUnder("ru_RU.IBM866", folder.c_str());
    (void)system(("rm -rf '" + folder + "'").c_str());
    ASSERT_GT(cp866.size(), 3u);
    EXPECT_EQ(cp866.substr(0, 3), "\n\x8f\xe0");   // "\nПр" in code page 866
    EXPECT_EQ(cp866.substr(cp866.size() - 7), ", 1997\n");
}

}   // namespace
