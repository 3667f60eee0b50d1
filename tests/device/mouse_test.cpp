// The pointer counter, the ranges and the mouse state.
#include "device.h"
#include "headless.h"
#include "screen.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(pointerShown());    // the second show
    showPointer();
    EXPECT_EQ(pointer.counter, 0);  // a third banks nothing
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
    EXPECT_EQ(pointer.x, 150);            // the pointer moved inside
    readMouseState();   // (100, 90) middle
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

} // namespace
