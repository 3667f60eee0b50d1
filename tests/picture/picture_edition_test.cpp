// pictureplot in the headless backend: start-up, the picture, the event loop.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "device.h"
#include "formula.h"
#define FRESHRUN_PICTURE
#include "freshrun.h"
#include "headless.h"
#include "picture.h"
#include "plotview.h"
#include "screen.h"
#include "streams.h"

namespace {

// Every input point takes one step; two held steps then two released ones
// give exactly one poll pass that sees the button, whatever the alignment.
Script& click(Script& s, int x, int y) { return s.mouse(x, y, 1).mouse(x, y, 1).mouse(x, y, 0).mouse(x, y, 0); }

Script formula(const char* text = "x\r")
{
    Script s;
    s.type(text);
    return s;
}

class PictureEdition : public ::testing::Test {
protected:
    std::string folder;
    char previous[PATH_MAX];

    void SetUp() override
    {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        std::string pattern = testing::TempDir() + "pictureplot_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        setProgramName("pictureplot");
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(previous), 0);
        std::string command = "rm -rf '" + folder + "'";
        (void)system(command.c_str());
    }
    void withProjectPicture()
    {
        std::string command = std::string("cp '") + PROJECT_PICTURE + "' function.dat";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    HeadlessRun run(const Script& script, std::string* errors = nullptr)
    {
        testing::internal::CaptureStderr();
        HeadlessRun result = runHeadless(freshPictureMain, script);
        std::string text = testing::internal::GetCapturedStderr();
        if (errors != nullptr) *errors = text;
        return result;
    }
};

TEST_F(PictureEdition, StartsOnThePictureAndDrawsTheFirstFormula)
{
    withProjectPicture();
    std::string errors;
    HeadlessRun r = run(formula(), &errors);
    EXPECT_TRUE(r.endedByScript);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(screen.mode, 16);
    EXPECT_EQ(screen.shownPage, 0);
    EXPECT_EQ(screenPixel(0, 0, 0), 1) << "the picture's background";
    EXPECT_EQ(screenPixel(0, 600, 310), 4) << "the EXIT button's face";
    // Axes cross at (265, 215); the cross-hair stands at (30, 50), one
    // 490-pixel hairline and one 310-pixel hairline in colour 3.
    EXPECT_EQ(screenPixel(0, 265, 100), 15);
    EXPECT_EQ(screenPixel(0, 100, 215), 15);
    EXPECT_EQ(screenPixel(0, 10, 50), 3);
    EXPECT_EQ(screenPixel(0, 499, 50), 3);
    EXPECT_EQ(screenPixel(0, 500, 50), screenPixel(0, 500, 60)) << "the frame, untouched";
    EXPECT_EQ(screenPixel(0, 30, 30), 3);
    EXPECT_EQ(screenPixel(0, 30, 339), 3);
    EXPECT_EQ(screenPixel(0, 30, 340), 0);
    EXPECT_EQ(screenPixel(0, 40, 340), 0) << "the second clearing put reaches row 340";
}

TEST_F(PictureEdition, AnUnreadablePictureGivesOneLineAndABlankScreen)
{
    // The test program's folder stands for pictureplot's: nothing there.
    // Only a regular file is read: a FIFO without a writer does not block
    // the start-up and a link to /dev/zero is not read for ever.
    const std::string places = std::string("function.dat, ") + TESTS_BINARY_DIR + "/share/funcplot/function.dat or " +
                               TESTS_BINARY_DIR + "/picture/function.dat";
    enum Kind { missing, folder, fifo, zeroDevice };
    struct Case {
        Kind kind;
        std::string line;
    };
    for (const Case& c : {Case{missing, "pictureplot: no picture file: looked for " + places + "\n"},
                          Case{folder, "pictureplot: function.dat: a folder, not a regular file\n"},
                          Case{fifo, "pictureplot: function.dat: a FIFO, not a regular file\n"},
                          Case{zeroDevice, "pictureplot: function.dat: a device, not a regular file\n"}}) {
        SCOPED_TRACE(c.line);
        int made = 0;
        if (c.kind == folder) made = mkdir("function.dat", 0755);
        if (c.kind == fifo) made = mkfifo("function.dat", 0644);
        if (c.kind == zeroDevice) made = symlink("/dev/zero", "function.dat");
        ASSERT_EQ(made, 0);
        std::string errors;
        HeadlessRun r = run(formula(), &errors);
        EXPECT_TRUE(r.endedByScript) << "still running";
        EXPECT_EQ(errors, c.line);
        EXPECT_EQ(screenPixel(0, 0, 0), 0);
        EXPECT_EQ(screenPixel(0, 265, 100), 15) << "the formula is drawn";
        if (c.kind == folder) rmdir("function.dat");
        else unlink("function.dat");
    }
}

// A picture of one pixel of `colour` at `path`, folders made as needed.
void onePixelPicture(const std::string& path, int colour)
{
    std::string command = "mkdir -p \"$(dirname '" + path + "')\" && printf '\\" + std::to_string(colour / 8) +
                          std::to_string(colour % 8) + "' > '" + path + "'";
    ASSERT_EQ(system(command.c_str()), 0);
}

// The current folder first, then the share folder beside the program's
// bin/, then the program's own folder; the first that exists is drawn.
TEST_F(PictureEdition, ThePictureIsLookedForHereThenInstalledThenBesideTheProgram)
{
    const std::string bin = folder + "/prefix/bin";
    const std::vector<std::string> places = pictureSearchPlaces(bin);
    ASSERT_EQ(places, (std::vector<std::string>{"function.dat", folder + "/prefix/share/funcplot/function.dat",
                                                bin + "/function.dat"}));
    EXPECT_EQ(pictureSearchPlaces(""), std::vector<std::string>{"function.dat"});
    EXPECT_EQ(runningProgramFolder(), std::string(TESTS_BINARY_DIR) + "/picture");

    onePixelPicture(places[2], 9);
    onePixelPicture(places[1], 12);
    onePixelPicture(places[0], 5);
    struct Case {
        const char* removeFirst;
        int colour;
    };
    for (const Case& c : {Case{nullptr, 5}, Case{"function.dat", 12}, Case{"prefix/share/funcplot/function.dat", 9}}) {
        if (c.removeFirst != nullptr) {
            ASSERT_EQ(unlink(c.removeFirst), 0);
        }
        useHeadless(Script{});
        setVideoMode(16);
        testing::internal::CaptureStderr();
        loadScreenPictureFrom(places);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(screenPixel(0, 0, 0), c.colour);
    }
}

TEST_F(PictureEdition, APngIsNamedAsSuchAndDrawnAsItsBytesSay)
{
    ASSERT_EQ(system("printf '\\211PNG\\r\\n\\032\\n\\0\\0\\0\\rIHDR' > function.dat"), 0);
    std::string errors;
    HeadlessRun r = run(formula(), &errors);
    EXPECT_TRUE(r.endedByScript);
    EXPECT_EQ(errors, "pictureplot: function.dat is a PNG image, not a picture file (picturetool encode makes one)\n");
    // 0x89 0x50 is a run of ten pixels of colour 15; the "N" that follows a pixel of colour 15.
    EXPECT_EQ(screenPixel(0, 9, 0), 15);
}

TEST_F(PictureEdition, ButtonRegionsActInsideTheirStrictBounds)
{
    // From span 24: nothing 24, zoom in 22, zoom out 26, new formula 20 (reset).
    enum Outcome { nothing = 24, zoomedIn = 22, zoomedOut = 26, newFormula = 20, exited = 0 };
    struct Case {
        int x, y;
        Outcome outcome;
    };
    const Case cases[] = {
        {516, 248, zoomedIn},  {564, 281, zoomedIn},   {515, 260, nothing},    {565, 260, nothing}, {540, 247, nothing},
        {540, 282, nothing},   {516, 296, newFormula}, {564, 329, newFormula}, {540, 295, nothing}, {540, 330, nothing},
        {581, 248, zoomedOut}, {629, 281, zoomedOut},  {580, 260, nothing},    {630, 260, nothing}, {581, 296, exited},
        {629, 329, exited},    {580, 300, nothing},    {630, 300, nothing},    {600, 330, nothing}, {570, 260, nothing},
        {575, 300, nothing},   {540, 288, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        Script s = formula();
        s.type("--").idle(4);
        click(s, c.x, c.y);
        HeadlessRun r = run(s);
        if (c.outcome == exited) {
            EXPECT_FALSE(r.endedByScript);
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_TRUE(r.endedByScript);
            EXPECT_EQ(plotView.spanUnits, c.outcome);
        }
    }
}

// A tap: pressed and released at consecutive input points, so that with
// one alignment no read sees the button down.  Either way it acts once.
TEST_F(PictureEdition, ATapOnNewOrExitActs)
{
    for (int offset : {0, 1}) {
        SCOPED_TRACE(offset ? "pressed at the mouse read" : "pressed at the key check");
        Script s = formula();
        HeadlessRun r = run(s.idle(offset).mouse(605, 312, 1).mouse(605, 312, 0));
        EXPECT_FALSE(r.endedByScript);
        EXPECT_EQ(r.status, 0);

        s = formula();
        r = run(s.type("--").idle(4 + offset).mouse(540, 312, 1).mouse(540, 312, 0).type("1\r").idle(4));
        EXPECT_TRUE(r.endedByScript);
        EXPECT_EQ(plotView.spanUnits, 20);
        EXPECT_STREQ(formulaText, "1");
    }
}

// The wheel: a notch away from the user is a +, toward a -, a pass taking
// every notch that came; the screen ends as the keys leave it.
TEST_F(PictureEdition, TheWheelZoomsAsPlusAndMinus)
{
    withProjectPicture();
    struct Case {
        int notches;
        const char* keys;
        int span;
    };
    for (const Case& c :
         {Case{1, "+", 18}, Case{-1, "-", 22}, Case{4, "++++", 12}, Case{12, "++++++++++++", 2}, Case{-3, "---", 26}}) {
        SCOPED_TRACE(c.keys);
        Script s = formula();
        run(s.mouse(300, 150).idle(4).type(c.keys).idle(4));
        const std::vector<uint8_t> byKeys(screen.pixels[0], screen.pixels[0] + 640 * 350);
        s = formula();
        run(s.mouse(300, 150).idle(4).wheel(c.notches).idle(4));
        EXPECT_EQ(plotView.spanUnits, c.span);
        EXPECT_TRUE(std::vector<uint8_t>(screen.pixels[0], screen.pixels[0] + 640 * 350) == byKeys);
    }
}

// The formula line takes no wheel and no tap: nothing is typed, and once
// the line is accepted neither zooms nor acts on a region.
TEST_F(PictureEdition, WheelAndTapsAtTheFormulaLineAreDropped)
{
    Script wheels, again = formula("x\r\r"), taps;
    wheels.wheel(3).type("x").wheel(-2).idle(3).key('\r');
    again.wheel(-4).type("x\r");
    taps.type("x").mouse(605, 312, 1).mouse(605, 312, 0).mouse(540, 264, 1).mouse(540, 264, 0).key('\r');
    for (Script s : {wheels, again, taps}) {
        HeadlessRun r = run(s.idle(20));
        EXPECT_TRUE(r.endedByScript);
        EXPECT_STREQ(formulaText, "x");
        EXPECT_EQ(plotView.spanUnits, 20);
    }
}

TEST_F(PictureEdition, OnlyAChangeOfViewOrAKeyRedraws)
{
    // A redraw with the view unchanged looks the same, so it is counted as
    // a frame: the pointer stands still and shown at (x, y) before the
    // button or the key, and nothing else changes the screen after it.
    struct Case {
        const char* name;
        int key;
        int x, y;
        bool redraws;
    };
    const Case cases[] = {
        {"zoom-in region at span 2", 0, 540, 260, false},
        {"between the regions", 0, 572, 260, false},
        {"+ at span 2", '+', 572, 260, true},
        {"a letter", 'a', 572, 260, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = formula();
        s.type("+++++++++").idle(20).mouse(c.x, c.y).idle(20);
        const int before = run(s).presents;
        if (c.key != 0) s.key(c.key).idle(4);
        else click(s, c.x, c.y).idle(4);
        const int after = run(s).presents;
        EXPECT_EQ(plotView.spanUnits, 2);
        EXPECT_EQ(after - before, c.redraws ? 1 : 0);
    }
}

TEST_F(PictureEdition, EdgeBandsPanWhileAButtonIsHeld)
{
    struct Case {
        int x, y, dx, dy;
    };
    const Case cases[] = {
        {9, 100, 1, 0},    {10, 100, 0, 0}, {0, 100, 1, 0},     {631, 100, -1, 0}, {630, 100, 0, 0},
        {640, 100, -1, 0}, {100, 9, 0, 1},  {100, 10, 0, 0},    {100, 341, 0, -1}, {100, 340, 0, 0},
        {100, 350, 0, -1}, {5, 5, 1, 1},    {635, 345, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        Script s = formula();
        click(s, c.x, c.y);
        run(s);
        EXPECT_EQ(plotView.originUnitsX, 10 + c.dx);
        EXPECT_EQ(plotView.originUnitsY, 10 + c.dy);
        EXPECT_EQ(plotView.spanUnits, 20);
    }
}

// One millisecond per input point on the headless clock: a held band or
// zoom region acts on the press, then every 100 points.
TEST_F(PictureEdition, HeldBandsAndZoomRegionsActOnThePressThenTenTimesASecond)
{
    struct Case {
        int x, y, idle;
        double origin;
        int span;
    };
    const Case cases[] = {
        {5, 5, 20, 11, 20},       {5, 5, 1000, 21, 20},  {605, 265, 20, 11, 22},
        {605, 265, 1000, 21, 42}, {540, 265, 500, 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") for " << c.idle);
        Script s = formula();
        s.mouse(c.x, c.y, 1).idle(c.idle);
        run(s);
        EXPECT_EQ(plotView.originUnitsX, c.origin);
        EXPECT_EQ(plotView.originUnitsY, c.origin);
        EXPECT_EQ(plotView.spanUnits, c.span);
    }
}

TEST_F(PictureEdition, ReadoutShowsTheCrossHairsFormulaCoordinates)
{
    struct Case {
        int x, y;
        const char* textX;
        const char* textY;
    };
    for (Case c : {Case{255, 185, "0.", "0."}, Case{245, 155, "-0.408", "1.94"}}) {
        Script s = formula();
        s.mouse(c.x, c.y).idle(2);
        run(s);
        EXPECT_STREQ(readoutTextX, c.textX);
        EXPECT_STREQ(readoutTextY, c.textY);
        EXPECT_EQ(plotView.crossX, c.x);
        EXPECT_EQ(plotView.crossY, c.y);
    }
}

// The regions act only for a press begun on them: a drag from the plot, a
// band or another region passing over them or released there does nothing.
TEST_F(PictureEdition, RegionsActOnlyForAPressBegunOnThem)
{
    struct Case {
        int fromX, fromY, toX, toY;
        int span;   // from span 24
    };
    const Case cases[] = {
        {300, 200, 540, 265, 24},   // plot to zoom in
        {300, 200, 605, 265, 24},   // plot to zoom out
        {540, 265, 605, 265, 22},   // zoom in (acts on the press) to zoom out
        {605, 265, 540, 265, 26},   // zoom out to zoom in
        {300, 200, 540, 310, 24},   // plot to new formula
        {605, 345, 540, 310, 24},   // bottom band to new formula
        {300, 200, 605, 310, 24},   // plot to exit
        {540, 265, 605, 310, 22},   // zoom in to exit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromX << "," << c.fromY << " to " << c.toX << "," << c.toY);
        Script s = formula();
        s.type("--").idle(4);
        s.mouse(c.fromX, c.fromY, 1).mouse(c.fromX, c.fromY, 1).mouse(c.toX, c.toY, 1).idle(20);
        s.mouse(c.toX, c.toY, 0).idle(4);
        HeadlessRun r = run(s);
        EXPECT_TRUE(r.endedByScript);
        EXPECT_EQ(plotView.spanUnits, c.span);
    }
}

// t toggles trace here too: Y is f(X) for the X shown.
TEST_F(PictureEdition, TraceReadsTheCurve)
{
    Script s = formula("x*x\r");
    s.key('t').mouse(285, 185).idle(4);
    run(s);
    EXPECT_TRUE(plotView.trace);
    EXPECT_STREQ(readoutTextX, "1.22");   // 30 pixels right of the origin at 24.5 a unit
    EXPECT_STREQ(readoutTextY, "1.5");
}

TEST_F(PictureEdition, EnterResetsTheViewButNotThePointer)
{
    Script s = formula();
    s.type("++").extended(scanLeft).extended(scanUp).idle(4).mouse(300, 200).idle(4);
    s.key('\r').type("x\r");
    run(s);
    EXPECT_EQ(plotView.spanUnits, 20);
    EXPECT_EQ(plotView.originUnitsX, 10);
    EXPECT_EQ(plotView.originUnitsY, 10);
    EXPECT_EQ(plotView.crossX, 20);
    EXPECT_EQ(plotView.crossY, 20);
    EXPECT_EQ(pointer.x, 300);
    EXPECT_EQ(pointer.y, 200);
}

TEST_F(PictureEdition, ArrowsPanOneUnitEach)
{
    Script s = formula();
    s.extended(scanLeft).idle(2).extended(scanLeft).idle(2).extended(scanDown).idle(2).extended(scanF1).idle(2);
    run(s);
    EXPECT_EQ(plotView.originUnitsX, 12);
    EXPECT_EQ(plotView.originUnitsY, 9);
}

TEST_F(PictureEdition, EscLeavesWithTheModeRestoredAndTheImagesFreed)
{
    Script s = formula();
    s.key(keyEscape);
    HeadlessRun r = run(s);
    EXPECT_FALSE(r.endedByScript);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(screen.mode, 0);
    EXPECT_EQ(clearBlockImage, nullptr);
    EXPECT_EQ(hairlineImageH, nullptr);
    EXPECT_EQ(hairlineImageV, nullptr);
}

}   // namespace
