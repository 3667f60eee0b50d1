// Long random sessions through whole programs in the headless backend:
// at least 100,000 keys, mouse and wheel events each, with long stretches
// held on one input so the view reaches far pans and wide zooms.  Under the
// sanitizer build this is also the leak and undefined-behaviour soak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <unistd.h>

#include "device.h"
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
    Box exit;   // where a click would leave: kept out of the random clicks
};

long residentKiB()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One run's script: a formula, then random events, then Esc.
Script randomRun(std::mt19937& rng, const Program& program, int& events)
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
            script.key(keyEnter).type(formulas[pick(std::size(formulas))]).key(keyEnter);
            made += 2;
        } else if (r < 990) {
            // Hold one input for a long stretch: far pans and wide zooms.
            int hold = 200 + pick(800);
            if (pick(2)) {
                for (int i = 0; i < hold; i++) script.key('-');
            } else {
                int scan = arrows[pick(4)];
                for (int i = 0; i < hold; i++) script.extended(scan);
            }
            made += hold;
        } else {
            script.mouse(5, 5, 1).idle(200 + pick(400)).mouse(5, 5, 0);
            made += 2;
        }
        made++;
    }
    script.key(keyEscape);
    events += made;
    return script;
}

// Runs the program until it has taken totalEvents events and checks that
// it always left cleanly, that the view stays well defined and that the
// process does not grow.
void soak(const Program& program, unsigned seed)
{
    std::mt19937 rng(seed);
    int events = 0;
    long residentAfterFirst = 0;
    int runs = 0;
    double widestSpan = 0, farthest = 0;
    while (events < totalEvents) {
        Script script = randomRun(rng, program, events);
        HeadlessRun run = runHeadless(program.entry, script);
        // A run may end early only through a formula line still being typed.
        if (!run.endedByScript) {
            EXPECT_EQ(run.status, 0);
        }
        ASSERT_TRUE(std::isfinite(plotView.spanUnits));
        ASSERT_TRUE(std::isfinite(plotView.originUnitsX));
        ASSERT_TRUE(std::isfinite(plotView.originUnitsY));
        widestSpan = std::max(widestSpan, plotView.spanUnits);
        farthest = std::max({farthest, std::fabs(plotView.originUnitsX), std::fabs(plotView.originUnitsY)});
        if (++runs == 1) residentAfterFirst = residentKiB();
    }
    EXPECT_GE(events, totalEvents);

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
        "%d events in %d runs; widest span %.0f, farthest origin %.0f units; "
        "resident %ld KiB after the first run, %ld KiB at the end\n",
        events, runs, widestSpan, farthest, residentAfterFirst, residentKiB());
#ifndef SOAK_UNDER_ASAN
    // The programs allocate only at start-up; anything more than noise is a leak.
    EXPECT_LT(residentKiB() - residentAfterFirst, 2048) << "resident memory grew";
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

TEST(Soak, Panelplot30) { soak({freshPanelMain, 640, 480, {521, 445, 609, 463}}, 30); }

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
    soak({freshPictureMain, 640, 350, {581, 296, 629, 329}}, 350);
    std::remove("function.dat");
    EXPECT_EQ(chdir("/"), 0);
    rmdir(folder);
}
#else
TEST(Soak, Panelplot) { soak({freshPanelMain, 640, 480, {521, 445, 609, 463}}, 60); }
#endif
