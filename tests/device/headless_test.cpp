// The headless backend: scripts drive program entries and end them.
#include "device.h"
#include "headless.h"
#include "pngfile.h"
#include "screen.h"
#include "streams.h"
#include "pngpaths.h"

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

// A program busy with the mouse while a burst of keys arrives: the queue
// fills, and the oldest whole keys make room, so the Esc at the end is read.
TEST(KeyQueue, AFullQueueDropsItsOldestKeysAndKeepsTheEsc)
{
    Script script;
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 0) script.extended(72);
        else script.key('a' + i % 26);
    }
    script.key(27);
    useHeadless(script);
    for (size_t i = 0; i < script.steps.size(); ++i) readMouseState();
    std::vector<int> read;
    while (keyQueued()) read.push_back(popKey());
    ASSERT_FALSE(read.empty());
    EXPECT_LE(read.size(), 256u);
    EXPECT_GT(read.size(), 250u) << "only as many keys dropped as needed";
    EXPECT_EQ(read.back(), 27);
    // Whole keys only: every 0 is followed by its scan code, and no scan
    // code stands without its 0.
    for (size_t i = 0; i < read.size(); ++i) {
        if (read[i] == 0) {
            ASSERT_LT(i + 1, read.size());
            EXPECT_EQ(read[++i], 72) << i;
        } else {
            EXPECT_NE(read[i], 72) << "a scan code without its 0 at " << i;
        }
    }
}

TEST(KeyQueue, AKeyHalfReadKeepsItsScanCode)
{
    // The program has read the 0 of an arrow when the queue fills up.
    resetKeyQueue();
    const int up[2] = {0, 72};
    pushKeys(up, 2);
    EXPECT_EQ(popKey(), 0);
    for (int i = 0; i < 400; ++i) pushKey('a' + i % 26);
    EXPECT_EQ(popKey(), 72) << "the second code of the key being read";
    int last = -1, count = 0;
    while (keyQueued()) last = popKey(), ++count;
    EXPECT_EQ(last, 'a' + 399 % 26);
    EXPECT_EQ(count, 255);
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

// A PNG whose header claims width x height 8-bit RGB pixels, with no pixel data.
std::vector<unsigned char> pngHeaderOnly(uint32_t width, uint32_t height)
{
    auto crc = [](const unsigned char* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    auto be32 = [](std::vector<unsigned char>& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
    };
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        be32(out, uint32_t(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        be32(out, crc(&out[start], out.size() - start));
    };
    std::vector<unsigned char> header;
    be32(header, width);
    be32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, no interlace
    chunk("IHDR", header);
    chunk("IDAT", {});
    chunk("IEND", {});
    return out;
}

TEST(Png, ImagesBeyondTheLimitAreRefusedFromTheirHeader)
{
    // 100000 x 100000 would ask for 30 GB: refused before any allocation.
    struct Case {
        uint32_t width, height;
    };
    for (const Case c : {Case{100000, 100000}, Case{pngMaxSide + 1, 1}, Case{1, pngMaxSide + 1}}) {
        const std::string path = testing::TempDir() + "device_huge.png";
        const std::vector<unsigned char> bytes = pngHeaderOnly(c.width, c.height);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        int w = -1, h = -1;
        std::vector<uint32_t> rgb;
        char reason[128] = "";
        EXPECT_FALSE(readPng(path.c_str(), w, h, rgb, reason, sizeof reason));
        EXPECT_NE(std::string(reason).find("larger than"), std::string::npos) << reason;
        EXPECT_EQ(w, -1);
        EXPECT_TRUE(rgb.empty());
        std::remove(path.c_str());
    }
}

}   // namespace
