// The headless backend: scripts drive program entries and end them.
#include "device.h"
#include "headless.h"
#include "pngfile.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<int> keysSeen;
int passes;

// Reads keys until Esc, drawing a pixel per key.
int keyProgram(int argc, char** argv)
{
    setVideoMode(18);
    keysSeen.clear();
    keysSeen.push_back(argc);
    keysSeen.push_back(argv[argc - 1][0]);
    for (;;) {
        const int k = readKey();
        if (k == keyEscape) break;
        keysSeen.push_back(k);
        setPixel(int(keysSeen.size()), 0);
    }
    setVideoMode(-1);
    return 7;
}

// A poll loop that never returns on its own.
int pollProgram(int, char**)
{
    setVideoMode(18);
    passes = 0;
    for (;; ++passes) {
        if (keyWaiting()) readKey();
        readMouseState();
    }
}

// A drag loop: while a button is held it reads only the mouse.
int dragProgram(int, char**)
{
    setVideoMode(16);
    passes = 0;
    do {
        readMouseState();
        ++passes;
    } while (mouseButtons != 0);
    return 1;
}

TEST(Headless, AProgramThatReturnsGivesItsStatus)
{
    const char* argv[] = {"prog", "x"};
    const HeadlessRun r = runHeadless(keyProgram, Script{}.type("ab").extended(scanUp).key(keyEscape), 2, argv);
    EXPECT_FALSE(r.endedByScript);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(keysSeen, (std::vector<int>{2, 'x', 'a', 'b', keyExtended, scanUp}));
    EXPECT_GE(r.presents, 1);
    EXPECT_FALSE(graphicsActive());
}

TEST(Headless, TheScriptEndEndsAWaitingProgram)
{
    const HeadlessRun r = runHeadless(keyProgram, Script{}.key('q'));
    EXPECT_TRUE(r.endedByScript);
    EXPECT_EQ(keysSeen, (std::vector<int>{1, programName()[0], 'q'}));
    EXPECT_EQ(r.presents, 2);   // the mode set, then the pixel of q before the end
}

TEST(Headless, IdleStepsLetPointsPassAndMouseStepsAreSeen)
{
    const HeadlessRun r = runHeadless(pollProgram, Script{}.idle(10).mouse(30, 40, 1).key('k'));
    EXPECT_TRUE(r.endedByScript);
    // keyWaiting and readMouseState per pass: 10 idle points, the mouse, the key,
    // its readKey point, then the next keyWaiting ends it.
    EXPECT_EQ(passes, 7);
    EXPECT_EQ(mouseX, 30);
    EXPECT_EQ(mouseY, 40);
}

TEST(Headless, AMouseOnlyLoopEndsAfterTheGuard)
{
    const HeadlessRun held = runHeadless(dragProgram, Script{}.mouse(5, 5, 1));
    EXPECT_TRUE(held.endedByScript);
    EXPECT_GT(passes, 100000);
    const HeadlessRun released = runHeadless(dragProgram, Script{}.mouse(5, 5, 1).mouse(5, 5, 0));
    EXPECT_FALSE(released.endedByScript);
    EXPECT_EQ(passes, 2);
}

TEST(Headless, EachRunStartsFromAFreshDevice)
{
    runHeadless(dragProgram, Script{}.mouse(5, 5, 0));
    EXPECT_EQ(mouseX, 5);
    runHeadless(keyProgram, Script{}.key(keyEscape));
    EXPECT_EQ(mouseX, 0);
    EXPECT_EQ(pointer.counter, -1);
}

TEST(Png, TheScreenIsWrittenInPaletteColoursAndReadsBack)
{
    resetDeviceState();
    useHeadless(Script{});
    setVideoMode(16);
    setColour(6);
    setPixel(639, 349);
    setColour(9);
    setPixel(0, 0);
    const std::string path = testing::TempDir() + "device_screen.png";
    ASSERT_TRUE(writeScreenPng(path.c_str()));
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(readPng(path.c_str(), w, h, rgb));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 350);
    EXPECT_EQ(rgb[0], 0x5555FFu);
    EXPECT_EQ(rgb[size_t(349) * 640 + 639], 0xAA5500u);
    EXPECT_EQ(rgb[1], 0u);
    std::remove(path.c_str());
    EXPECT_FALSE(readPng(path.c_str(), w, h, rgb));
}

} // namespace
