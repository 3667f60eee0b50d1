// Long random sessions through whole programs in the headless backend:
// at least 100,000 keys, mouse and wheel events each, with long stretches
// held on one input so the view reaches far pans and wide zooms.  Under the
// sanitizer build this is also the leak and undefined-behaviour soak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "device.h"
#include "formula.h"
#include "headless.h"
#include "panel.h"
#include "plotview.h"
#include "screen.h"
#define FRESHRUN_PANEL
#ifdef SOAK_PICTURE
#define FRESHRUN_PICTURE
#endif
#include "freshrun.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr int totalEvents = 100000;
constexpr int eventsPerRun = 5000;

const char* const formulas[] = {"sin(x)/x", "x^2-1", "1/x",           "sqr(x)",  "log(x)*exp(x)", "tan x",    "2^x-3",
                                "ctg x",    "",      "exp(x)*exp(x)", "1/(x-x)", "-x^3/100",      "sin cos x"};

struct Program {
    int (*entry)(int, char**);
    int width, height;
    Box exit;          // where a click would leave: kept out of the random clicks
    Box compared[2];   // the plot inside its frame and the readout: what a view shows
};

// Bytes the allocator has handed out and not had back.
long allocatedBytes() { return long(mallinfo2().uordblks); }

// Where both panel editions show the view.
constexpr Box panelPlot = {20, 20, 490, 430}, panelReadout = {527, 48, 615, 79};

long residentKiB()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The key codes a script queues: an extended key is two.
long keyCodes(const Script& script)
{
    long codes = 0;
    for (const ScriptStep& step : script.steps)
        if (step.kind == ScriptStep::Key) codes += step.extended ? 2 : 1;
    return codes;
}

// One run's script: a formula, then random events, the buttons released
// with the pointer moved into the plot, then Esc if `leave`.  A held key
// comes at most once a poll pass, as a keyboard's repeat brings it.
Script randomRun(std::mt19937& rng, const Program& program, int& events, bool leave)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    constexpr int arrows[] = {scanUp, scanLeft, scanRight, scanDown};
    Script script;
    script.type(formulas[pick(std::size(formulas))]).key(keyEnter);
    int made = 0;
    while (made < eventsPerRun) {
        int r = pick(1000);
        if (r < 350) {
            script.mouse(pick(program.width + 1), pick(program.height + 1));
        } else if (r < 500) {
            int x = pick(program.width + 1), y = pick(program.height + 1);
            if (inBox(program.exit, x, y)) continue;
            script.mouse(x, y, 1 << pick(3));
        } else if (r < 650) {
            script.key("+-+-x1 "[pick(7)]);
        } else if (r < 700) {
            script.wheel(pick(11) - 5);   // up to five notches either way
        } else if (r < 880) {
            script.extended(arrows[pick(4)]);
        } else if (r < 900) {
            script.extended(scanF1 + pick(10));
        } else if (r < 960) {
            script.key(32 + pick(95));   // a stray printable key
        } else if (r < 985) {
            // A new formula; a refused line the stray keys left open stays
            // until it is emptied, as a user would.
            script.key(keyEnter).extended(scanEnd);
            for (int i = 0; i < 60; i++) script.key(keyBackspace);
            script.type(formulas[pick(std::size(formulas))]).key(keyEnter);
            made += 63;
        } else if (r < 990) {
            // Hold one input for a long stretch: far pans and wide zooms.
            int hold = 200 + pick(800);
            if (pick(2)) {
                for (int i = 0; i < hold; i++) script.key('-').idle(3);
            } else {
                int scan = arrows[pick(4)];
                for (int i = 0; i < hold; i++) script.extended(scan).idle(3);
            }
            made += hold;
        } else {
            script.mouse(5, 5, 1).idle(200 + pick(400)).mouse(5, 5, 0);
            made += 2;
        }
        made++;
    }
    // Two moves: the second one a motion the plot sees, wherever the first
    // was read.
    const int x = 30 + pick(400), y = 30 + pick(300);
    script.mouse(x + 1, y).idle(3).mouse(x, y).idle(3);
    if (leave) script.key(keyEscape);
    events += made;
    return script;
}

std::vector<uint8_t> shownScreen()
{
    const uint8_t* page = screen.pixels[screen.shownPage];
    std::vector<uint8_t> pixels;
    for (int y = 0; y < screen.height; ++y)
        pixels.insert(pixels.end(), page + y * screenMaxWidth, page + y * screenMaxWidth + screen.width);
    return pixels;
}

// The same formula and view from a clean start: the formula, trace if it
// was on, then the zooms and pans that reach the view, then the pointer
// where it stood.
// False when keys cannot reach the view (a span the slider set).
bool freshRendering(const Program& program, const std::string& formula, const PlotView& view, int x, int y,
                    std::vector<uint8_t>& pixels)
{
    const double zooms = (view.spanUnits - 20) / 2;
    const double panX = view.originUnitsX - 10 - zooms, panY = view.originUnitsY - 10 - zooms;
    if (zooms != std::floor(zooms) || zooms < -9 || panX != std::floor(panX) || panY != std::floor(panY)) return false;
    Script script;
    script.type(formula.c_str()).key(keyEnter);
    if (view.trace) script.key(keyTrace);   // a stray T left trace on
    for (int i = 0; i < std::fabs(zooms); i++) script.key(zooms > 0 ? '-' : '+').idle(3);
    for (int i = 0; i < std::fabs(panX); i++) script.extended(panX > 0 ? scanLeft : scanRight).idle(3);
    for (int i = 0; i < std::fabs(panY); i++) script.extended(panY > 0 ? scanUp : scanDown).idle(3);
    script.mouse(x, y).mouse(x, y);
    runHeadless(program.entry, script);
    pixels = shownScreen();
    return true;
}

// Runs the program until it has taken totalEvents events and checks that
// it always left cleanly by Esc or, every other run, that the screen it
// was left at is what a clean start shows for the same formula and view;
// that every key was read; that the view stays well defined and that
// allocations and the process do not grow in the second half.
void soak(const Program& program, unsigned seed)
{
    std::mt19937 rng(seed);
    int events = 0;
    long residentAfterFirst = 0, allocatedAtHalf = -1, allocatedAtEnd = 0;
    int runs = 0, compared = 0;
    double widestSpan = 0, farthest = 0;
    {
        // The backend keeps a copy of the last script: made larger than any
        // here from the start, that copy never grows the heap later.
        Script room;
        room.steps.resize(40000, ScriptStep{ScriptStep::Idle});
        useHeadless(room);
    }
    while (events < totalEvents) {
        const bool leave = runs % 2 == 0;
        Script script = randomRun(rng, program, events, leave);
        const unsigned long takenBefore = keysTaken();
        HeadlessRun run = runHeadless(program.entry, script);
        SCOPED_TRACE("run " + std::to_string(runs + 1));
        EXPECT_EQ(long(keysTaken() - takenBefore), keyCodes(script)) << "keys not read";
        EXPECT_FALSE(keyQueued());
        const ScriptStep& last = script.steps[script.steps.size() - (leave ? 3 : 2)];
        // A run may end early only through a formula line still being typed,
        // and an Esc there may stay in it.
        if (!run.endedByScript) {
            EXPECT_EQ(run.status, 0);
        } else if (!leave && plotView.crossX == last.x && plotView.crossY == last.y) {
            // The cross-hair followed the last move: the plot is up, no
            // formula line open.
            const std::vector<uint8_t> soaked = shownScreen();
            const PlotView view = plotView;
            const std::string formula = formulaText;
            std::vector<uint8_t> fresh;
            if (freshRendering(program, formula, view, last.x, last.y, fresh)) {
                ++compared;
                long differ = 0;
                for (const Box& box : program.compared)
                    for (int y = box.top; y <= box.bottom; ++y)
                        for (int x = box.left; x <= box.right; ++x) {
                            const size_t at = size_t(y) * size_t(screen.width) + size_t(x);
                            differ += fresh[at] != soaked[at];
                        }
                EXPECT_EQ(differ, 0) << "pixels unlike a clean start's with \"" << formula << "\", span "
                                     << view.spanUnits << ", origin " << view.originUnitsX << ", " << view.originUnitsY;
            }
        }
        ASSERT_TRUE(std::isfinite(plotView.spanUnits));
        ASSERT_TRUE(std::isfinite(plotView.originUnitsX));
        ASSERT_TRUE(std::isfinite(plotView.originUnitsY));
        widestSpan = std::max(widestSpan, plotView.spanUnits);
        farthest = std::max({farthest, std::fabs(plotView.originUnitsX), std::fabs(plotView.originUnitsY)});
        if (++runs == 1) residentAfterFirst = residentKiB();
        // Measured after runs that left by Esc, like with like: a run whose
        // Esc came at a formula line (a refused line stays open) still
        // holds its images.
        const bool left = leave && !run.endedByScript;
        script = Script{};   // its steps freed: what is measured is the program's
        if (left && allocatedAtHalf < 0 && events >= totalEvents / 2) allocatedAtHalf = allocatedBytes();
        if (left) allocatedAtEnd = allocatedBytes();
    }
    EXPECT_GE(compared, runs / 4) << "too few runs ended at a view keys reach";

    // Then one formula held far out: thousands of zoom-outs and pans, and a
    // button held in the top-left corner band.
    Script far;
    far.type("sin(x)/x").key(keyEnter);
    for (int i = 0; i < 3000; i++) far.key('-').idle(3);   // at most one key a pass: the queue is bounded
    for (int i = 0; i < 5000; i++) far.extended(scanRight).idle(3);
    far.mouse(5, 5, 1).idle(2000).mouse(5, 5, 0).key(keyEscape);
    EXPECT_EQ(runHeadless(program.entry, far).status, 0);
    EXPECT_EQ(plotView.spanUnits, 20 + 2 * 3000);
    EXPECT_GT(plotView.originUnitsY, 3000);
    widestSpan = std::max(widestSpan, plotView.spanUnits);
    farthest = std::max({farthest, std::fabs(plotView.originUnitsX), std::fabs(plotView.originUnitsY)});
    events += 8004;
    std::printf(
        "%d events in %d runs, %d screens compared with a clean start's; widest span %.0f, farthest origin "
        "%.0f units; resident %ld KiB after the first run, %ld KiB at the end; %ld bytes allocated at half "
        "way, %ld at the end\n",
        events, runs, compared, widestSpan, farthest, residentAfterFirst, residentKiB(), allocatedAtHalf,
        allocatedAtEnd);
#ifndef SOAK_UNDER_ASAN
    // The programs allocate only at start-up; anything more than noise is a leak.
    EXPECT_LT(residentKiB() - residentAfterFirst, 2048) << "resident memory grew";
    EXPECT_EQ(allocatedAtEnd, allocatedAtHalf) << "allocations grew in the second half";
#endif
}

}   // namespace

#ifdef SOAK_PICTURE
// Found by fuzzing: a pictureplot run cut short left its buffers in the
// shared image handles, and the next panel run freed them as its own.
TEST(Soak, EditionsFreeOnlyTheirOwnImages)
{
    for (int i = 0; i < 3; i++) {
        runHeadless(freshPictureMain, Script().type("x").key(keyEnter));
        runHeadless(freshPanelMain, Script().type("x").key(keyEnter));
    }
    EXPECT_EQ(runHeadless(freshPanelMain, Script().type("x").key(keyEnter).key(keyEscape)).status, 0);
    EXPECT_EQ(runHeadless(freshPictureMain, Script().type("x").key(keyEnter).key(keyEscape)).status, 0);
}

TEST(Soak, Panelplot30) { soak({freshPanelMain, 640, 480, {521, 445, 609, 463}, {panelPlot, panelReadout}}, 30); }

TEST(Soak, Pictureplot)
{
    // pictureplot reads its picture from the current folder; a missing
    // one only costs a line on standard error per run, so give it a file.
    char folder[] = "/tmp/soak_picture.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    FILE* f = std::fopen("function.dat", "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 5; i++) std::fputs("\xff\x09", f);
    std::fclose(f);
    soak({freshPictureMain, 640, 350, {581, 296, 629, 329}, {{10, 30, 499, 340}, {527, 42, 615, 69}}}, 350);
    std::remove("function.dat");
    EXPECT_EQ(chdir("/"), 0);
    rmdir(folder);
}
#else
TEST(Soak, Panelplot) { soak({freshPanelMain, 640, 480, {521, 445, 609, 463}, {panelPlot, panelReadout}}, 60); }
#endif
