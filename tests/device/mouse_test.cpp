// The pointer counter, the ranges, the mouse state, taps between reads and
// the wheel.
#include "backend.h"
#include "device.h"
#include "headless.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MouseTest : ::testing::Test {
    void SetUp() override
    {
        resetDeviceState();
        useHeadless(Script{}.mouse(700, 500, 1).mouse(-5, -5, 2).mouse(100, 90, 4));
        setVideoMode(18);
    }
};

TEST_F(MouseTest, StateIsZeroUntilTheFirstRead)
{
    EXPECT_EQ(mouseX, 0);
    EXPECT_EQ(mouseY, 0);
    EXPECT_EQ(mouseButtons, 0);
    EXPECT_EQ(resetMouse(), -1);
    EXPECT_EQ(mouseX, 0);
}

TEST_F(MouseTest, TheCounterShowsThePointerExactlyAtZero)
{
    resetMouse();
    EXPECT_FALSE(pointerShown());
    showPointer();
    EXPECT_TRUE(pointerShown());
    hidePointer();
    hidePointer();
    showPointer();
    EXPECT_FALSE(pointerShown());   // two hides, one show
    showPointer();
    EXPECT_TRUE(pointerShown());   // the second show
    showPointer();
    EXPECT_EQ(pointer.counter, 0);   // a third banks nothing
    hidePointer();
    EXPECT_FALSE(pointerShown());
    showPointer();
    EXPECT_TRUE(pointerShown());
    resetMouse();
    EXPECT_EQ(pointer.counter, -1);
}

TEST_F(MouseTest, RangesAreInclusiveAndClampEveryPosition)
{
    resetMouse();
    setMouseRanges(0, 0, 640, 480);
    readMouseState();   // script: (700, 500) left
    EXPECT_EQ(mouseX, 640);
    EXPECT_EQ(mouseY, 480);
    EXPECT_EQ(mouseButtons, 1);
    readMouseState();   // (-5, -5) right
    EXPECT_EQ(mouseX, 0);
    EXPECT_EQ(mouseY, 0);
    EXPECT_EQ(mouseButtons, 2);
    setMouseRanges(200, 100, 150, 50);   // minima above maxima are swapped
    EXPECT_EQ(pointer.minX, 150);
    EXPECT_EQ(pointer.maxY, 100);
    EXPECT_EQ(pointer.x, 150);   // the pointer moved inside
    readMouseState();            // (100, 90) middle
    EXPECT_EQ(mouseX, 150);
    EXPECT_EQ(mouseY, 90);
    EXPECT_EQ(mouseButtons, 4);
}

TEST_F(MouseTest, MovePointerPlacesItWithinTheRanges)
{
    setMouseRanges(0, 0, 640, 350);
    movePointer(20, 20);
    EXPECT_EQ(pointer.x, 20);
    EXPECT_EQ(mouseX, 0);   // not before a read
    movePointer(1000, 1000);
    EXPECT_EQ(pointer.x, 640);
    EXPECT_EQ(pointer.y, 350);
}

TEST_F(MouseTest, ShortPauseIsCountedAndPresentsFirst)
{
    setPixel(1, 1);
    const int before = headlessCounts().presents;
    shortPause();
    EXPECT_EQ(headlessCounts().pauses, 1);
    EXPECT_EQ(headlessCounts().presents, before + 1);
    EXPECT_FALSE(screen.changed);
}

// What a backend reports between two reads: the position, then the buttons.
struct Report {
    int x, y, buttons;
};
// What a read gives, and whether the held-action pace acts on it.
struct Seen {
    int x, y, buttons;
    bool acts;
};

// Each read after its reports: a press that began and ended between two
// reads is seen once, held where it began; then the real state again.
TEST(MouseTaps, APressOverBeforeTheReadIsSeenOnceWhereItBegan)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Report>> before;   // before each read
        std::vector<Seen> reads;
    };
    const Case cases[] = {
        {"a tap, moved before its release",
         {{{10, 20, 1}, {50, 60, 1}, {50, 60, 0}}, {}},
         {{10, 20, 1, true}, {50, 60, 0, false}}},
        {"a held press, as ever",
         {{{10, 20, 1}}, {{30, 40, 1}}, {}, {{30, 40, 0}}},
         {{10, 20, 1, true}, {30, 40, 1, false}, {30, 40, 1, false}, {30, 40, 0, false}}},
        {"a tap and a second press still held: each acts",
         {{{10, 20, 1}, {10, 20, 0}, {30, 40, 1}}, {}, {}},
         {{10, 20, 1, true}, {30, 40, 1, true}, {30, 40, 1, false}}},
        {"two taps: both seen",
         {{{10, 20, 1}, {10, 20, 0}, {30, 40, 4}, {30, 40, 0}}, {}, {}},
         {{10, 20, 1, true}, {30, 40, 4, true}, {30, 40, 0, false}}},
        {"three taps: the first and the last",
         {{{10, 20, 1}, {10, 20, 0}, {30, 40, 1}, {30, 40, 0}, {70, 80, 2}, {70, 80, 0}}, {}, {}},
         {{10, 20, 1, true}, {70, 80, 2, true}, {70, 80, 0, false}}},
        {"a press held over a read, then a tap",
         {{{10, 20, 1}}, {{10, 20, 0}, {30, 40, 2}, {30, 40, 0}}, {}},
         {{10, 20, 1, true}, {30, 40, 2, true}, {30, 40, 0, false}}},
        {"a chord: every button it held",
         {{{10, 20, 1}, {10, 20, 3}, {10, 20, 2}, {10, 20, 0}}, {}},
         {{10, 20, 3, true}, {10, 20, 0, false}}},
        {"a button added to one held is no new press",
         {{{10, 20, 1}}, {{10, 20, 3}, {10, 20, 1}}, {}},
         {{10, 20, 1, true}, {10, 20, 1, false}, {10, 20, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDeviceState();
        useHeadless(Script{}.idle(1000));
        for (size_t i = 0; i < c.reads.size(); ++i) {
            for (const Report& r : c.before[i]) {
                setPointerPosition(r.x, r.y);
                setPointerButtons(r.buttons);
            }
            readMouseState();
            const bool acts = heldButtonRepeat(100);
            const Seen& want = c.reads[i];
            EXPECT_EQ(mouseX, want.x) << "read " << i;
            EXPECT_EQ(mouseY, want.y) << "read " << i;
            EXPECT_EQ(mouseButtons, want.buttons) << "read " << i;
            EXPECT_EQ(acts, want.acts) << "read " << i;
        }
    }
}

// Input at the formula line: taps over are dropped, a press under way is
// not, and neither are taps after the discard.
TEST(MouseTaps, DiscardDropsOnlyWhatIsOver)
{
    resetDeviceState();
    useHeadless(Script{}.idle(1000));
    setPointerButtons(1);
    setPointerButtons(0);
    discardMouseInput();
    readMouseState();
    EXPECT_EQ(mouseButtons, 0);

    setPointerButtons(1);
    setPointerButtons(0);
    setPointerPosition(30, 40);
    setPointerButtons(2);
    discardMouseInput();
    readMouseState();
    EXPECT_EQ(mouseButtons, 2);
    EXPECT_EQ(mouseX, 30);
    EXPECT_TRUE(heldButtonRepeat(100));   // still a press

    setPointerButtons(0);
    discardMouseInput();
    setPointerPosition(50, 60);
    setPointerButtons(1);
    setPointerButtons(0);
    readMouseState();
    EXPECT_EQ(mouseButtons, 1);
    EXPECT_EQ(mouseX, 50);
}

// Notches add up until taken, within the bound either way; resets and
// discards drop them; the wheel never queues a key.
TEST(MouseWheel, NotchesAddUpUntilTakenWithinTheBound)
{
    resetDeviceState();
    useHeadless(Script{}.wheel(2).wheel(-5).idle(1).wheel(1));
    EXPECT_EQ(takeWheelNotches(), 0);
    readMouseState();
    readMouseState();
    EXPECT_EQ(takeWheelNotches(), -3);
    EXPECT_EQ(takeWheelNotches(), 0);
    EXPECT_FALSE(keyQueued());

    addWheelNotches(wheelNotchLimit + 10);
    addWheelNotches(-3);
    EXPECT_EQ(takeWheelNotches(), wheelNotchLimit - 3);
    addWheelNotches(-1000000);
    EXPECT_EQ(takeWheelNotches(), -wheelNotchLimit);
    addWheelNotches(4);
    discardMouseInput();
    EXPECT_EQ(takeWheelNotches(), 0);
    addWheelNotches(4);
    resetDeviceState();
    EXPECT_EQ(takeWheelNotches(), 0);
}

// A display pixel reads the screen pixel drawn on it; past the picture the
// reading runs on for the ranges to clamp.
TEST(PointerMapping, ADisplayPixelReadsTheScreenPixelDrawnThere)
{
    struct Case {
        long long v;
        int origin, extent, size, screen;
    };
    const Case cases[] = {
        {601, 0, 1280, 640, 300}, {1128, 0, 1280, 640, 564},  {1129, 0, 1280, 640, 564}, {1130, 0, 1280, 640, 565},
        {639, 0, 640, 640, 639},  {640, 0, 640, 640, 640},    {320, 0, 640, 640, 320},   {59, 60, 1280, 640, -1},
        {60, 60, 1280, 640, 0},   {-200, 0, 1280, 640, -100}, {31, 32, 960, 480, -1},    {32, 32, 960, 480, 0},
        {991, 32, 960, 480, 479}, {992, 32, 960, 480, 480},   {0, 0, 960, 350, 0},       {301, 0, 960, 350, 109},
        {959, 0, 960, 350, 349},  {960, 0, 960, 350, 350},    {1919, 0, 1920, 640, 639},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayToScreen(c.v, c.origin, c.extent, c.size), c.screen)
            << c.v << " over " << c.extent << " from " << c.origin << " for " << c.size;
    // The inverse gives the first display pixel of each screen pixel.
    struct Scale {
        int origin, extent, size;
    };
    for (const Scale k :
         {Scale{0, 640, 640}, Scale{60, 1280, 640}, Scale{0, 1920, 640}, Scale{32, 960, 350}, Scale{0, 480, 350}})
        for (int x = 0; x < k.size; ++x) {
            const int first = screenToDisplay(x, k.origin, k.extent, k.size);
            ASSERT_EQ(displayToScreen(first, k.origin, k.extent, k.size), x) << x;
            ASSERT_EQ(displayToScreen(first - 1, k.origin, k.extent, k.size), x - 1) << x;
        }
}

}   // namespace
