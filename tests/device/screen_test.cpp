// The raster operations of the screen model.
#include "device.h"
#include "headless.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

struct ScreenTest : ::testing::Test {
    void SetUp() override
    {
        resetDeviceState();
        useHeadless(Script{});
        setVideoMode(18);
    }
    static int px(int x, int y) { return screenPixel(0, x, y); }
    static int countColour(int colour)
    {
        int n = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) n += px(x, y) == colour;
        return n;
    }
    static void line(int x1, int y1, int x2, int y2)
    {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }
};

TEST_F(ScreenTest, ModeSetsGiveTheirGeometryAndAFreshState)
{
    setColour(3);
    setPixel(5, 5);
    setViewOrigin(7, 9);
    setVideoMode(16);
    EXPECT_EQ(videoWidth(), 640);
    EXPECT_EQ(videoHeight(), 350);
    EXPECT_EQ(screen.pages, 2);
    EXPECT_EQ(screen.textRows, 25);
    EXPECT_EQ(screen.cellHeight, 14);
    EXPECT_EQ(screen.colour, 15);
    EXPECT_EQ(screen.originX, 0);
    EXPECT_EQ(px(5, 5), 0);
    setVideoMode(18);
    EXPECT_EQ(videoHeight(), 480);
    EXPECT_EQ(screen.textRows, 30);
    setVideoMode(-1);
    EXPECT_FALSE(graphicsActive());
    EXPECT_EQ(videoWidth(), 0);
    setVideoMode(12);   // unknown: nothing
    EXPECT_FALSE(graphicsActive());
}

TEST_F(ScreenTest, ColoursOutsideTheRangeDrawWhite)
{
    for (int c : {127, 16, -1, 300}) {
        setColour(c);
        setPixel(1, 1);
        EXPECT_EQ(px(1, 1), 15) << c;
    }
    setColour(9);
    setPixel(1, 1);
    EXPECT_EQ(px(1, 1), 9);
}

// A raised bevel as the panel draws it: eight lines, the black ones last.
TEST_F(ScreenTest, BevelLinesMeetWithTheSecondColourOnTheCorners)
{
    const int x1 = 520, y1 = 444, x2 = 610, y2 = 464;
    setColour(15);
    line(x1, y1, x2, y1);
    line(x1, y1, x1, y2);
    line(x1 + 1, y1 + 1, x2 - 1, y1 + 1);
    line(x1 + 1, y1 + 1, x1 + 1, y2 - 1);
    setColour(0);
    line(x2, y1, x2, y2);
    line(x2 - 1, y1 + 1, x2 - 1, y2 - 1);
    line(x1, y2, x2, y2);
    line(x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    EXPECT_EQ(px(x1, y1), 15);
    EXPECT_EQ(px(x2 - 2, y1 + 1), 15);
    EXPECT_EQ(px(x1 + 1, y2 - 2), 15);
    EXPECT_EQ(px(x2, y1), 0);
    EXPECT_EQ(px(x1, y2), 0);
    EXPECT_EQ(px(x2 - 1, y1 + 1), 0);
    EXPECT_EQ(px(x1 + 1, y2 - 1), 0);
    EXPECT_EQ(screen.penX, x2 - 1);
    EXPECT_EQ(screen.penY, y2 - 1);
}

TEST_F(ScreenTest, LinesIncludeBothEndsAndStepOnePixelPerColumn)
{
    setColour(4);
    line(10, 10, 20, 15);   // shallow: 11 columns, one pixel each
    EXPECT_EQ(px(10, 10), 4);
    EXPECT_EQ(px(20, 15), 4);
    EXPECT_EQ(countColour(4), 11);
    setColour(5);
    line(100, 100, 97, 120);   // steep, drawn backwards
    EXPECT_EQ(px(100, 100), 5);
    EXPECT_EQ(px(97, 120), 5);
    EXPECT_EQ(countColour(5), 21);
    setColour(6);
    line(300, 300, 300, 300);
    EXPECT_EQ(countColour(6), 1);
    setColour(7);
    line(0, 0, 639, 479);   // the diagonal keeps to the ideal line
    for (int x = 0; x < 640; ++x) {
        const int y = (x * 479 * 2 + 639) / (2 * 639);
        ASSERT_EQ(px(x, y), 7) << x;
    }
}

TEST_F(ScreenTest, LinesAreClippedAndFarCoordinatesDoNotOverflow)
{
    setColour(2);
    line(-1000, 5, 100000, 5);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(px(x, 5), 2);
    EXPECT_EQ(countColour(2), 640);
    // A line through the screen between ends near the int limits.
    setColour(3);
    setViewOrigin(INT_MAX, INT_MAX);
    line(INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10);   // screen (-1,-1)..(9,9)
    setViewOrigin(0, 0);
    EXPECT_EQ(px(0, 0), 3);
    EXPECT_EQ(px(9, 9), 3);
    EXPECT_EQ(countColour(3), 10);
    setColour(1);
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);   // the exact diagonal, walked only on screen
    for (int k = 0; k < 480; ++k) ASSERT_EQ(px(k, k), 1) << k;
    EXPECT_EQ(countColour(1), 480);
}

// Lines with ends near the screen and far beyond it, x-major and y-major,
// against the nearest pixel worked out exactly: every pixel on the screen,
// and nothing else.
TEST_F(ScreenTest, NearAndFarLinesSetThePixelNearestTheIdealLine)
{
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {3, 7, 600, 301},                                    // both ends on the screen
        {10, 470, 50, 2},                                    // steep, upwards
        {-2147483000, 100, 2147483000, 300},                 // ends 2^31 away
        {-(1 << 30) + 700, 3, 700, 479},                     // the major step just 2^30
        {-(1 << 30) + 701, 3, 701, 478},                     // just under
        {320, -2147483647, 330, 2147483647},                 // steep and far
        {INT_MIN, INT_MIN + 7, INT_MAX, INT_MAX},            // a shade off the diagonal, ends at the limits
        {-1000000007, -999999999, 1000000009, 1000000471},   // odd slope, y-major, through the screen
    };
    using i128 = __int128;
    const auto nearest = [](i128 along, i128 dMinor, i128 dMajor) {
        if (dMajor < 0) along = -along, dMajor = -dMajor;
        const i128 n = 2 * along * dMinor + dMajor, d = 2 * dMajor;
        return n >= 0 ? n / d : -((-n + d - 1) / d);
    };
    for (const Case& c : cases) {
        clearScreen();
        setColour(5);
        line(c.x1, c.y1, c.x2, c.y2);
        const long long dx = (long long)c.x2 - c.x1, dy = (long long)c.y2 - c.y1;
        const bool xMajor = std::llabs(dx) >= std::llabs(dy);
        int expected = 0;
        for (int m = 0; m < (xMajor ? 640 : 480); ++m) {
            const long long lo = xMajor ? std::min(c.x1, c.x2) : std::min(c.y1, c.y2);
            const long long hi = xMajor ? std::max(c.x1, c.x2) : std::max(c.y1, c.y2);
            if (m < lo || m > hi) continue;
            const long long minor = xMajor ? c.y1 + (long long)nearest((long long)m - c.x1, dy, dx)
                                           : c.x1 + (long long)nearest((long long)m - c.y1, dx, dy);
            const long long x = xMajor ? m : minor, y = xMajor ? minor : m;
            if (x < 0 || x >= 640 || y < 0 || y >= 480) continue;
            ASSERT_EQ(px(int(x), int(y)), 5) << c.x1 << "," << c.y1 << " at " << x << "," << y;
            ++expected;
        }
        EXPECT_EQ(countColour(5), expected) << c.x1 << "," << c.y1;
        EXPECT_GT(expected, 0) << c.x1 << "," << c.y1;
    }
}

TEST_F(ScreenTest, RectangleOutlineIsOnePixelWideAndClipped)
{
    setColour(3);
    rectangleOutline(30, 40, 20, 50);   // corners in any order
    EXPECT_EQ(px(20, 40), 3);
    EXPECT_EQ(px(30, 50), 3);
    EXPECT_EQ(px(25, 40), 3);
    EXPECT_EQ(px(20, 45), 3);
    EXPECT_EQ(px(21, 41), 0);
    EXPECT_EQ(countColour(3), 2 * 11 + 2 * 9);
    setColour(15);
    rectangleOutline(507, 0, 639, 489);   // bottom edge below the screen
    EXPECT_EQ(px(507, 479), 15);
    EXPECT_EQ(px(639, 479), 15);
    EXPECT_EQ(px(600, 479), 0);
    EXPECT_EQ(px(600, 0), 15);
}

TEST_F(ScreenTest, FloodFillStopsAtTheBoundaryColourOnly)
{
    setColour(3);
    rectangleOutline(20, 20, 490, 430);
    setColour(7);
    setPixel(100, 100);   // a different colour inside is filled over
    setColour(0);
    setPixel(101, 101);   // and so is the fill colour's own
    setColour(9);
    floodFill(50, 50, 3);
    EXPECT_EQ(px(21, 21), 9);
    EXPECT_EQ(px(100, 100), 9);
    EXPECT_EQ(px(101, 101), 9);
    EXPECT_EQ(px(20, 20), 3);
    EXPECT_EQ(px(10, 10), 0);
    EXPECT_EQ(countColour(9), 469 * 409);
    // The outside, around the outline, up to the screen's edges.
    setColour(3);
    floodFill(1, 1, 3);
    EXPECT_EQ(countColour(3), 640 * 480 - 469 * 409);
}

TEST_F(ScreenTest, FloodFillOnABoundarySeedOrOffScreenDoesNothing)
{
    setColour(3);
    rectangleOutline(20, 20, 40, 40);
    setColour(5);
    floodFill(20, 30, 3);
    floodFill(-5, 30, 3);
    floodFill(700, 30, 3);
    EXPECT_EQ(countColour(5), 0);
    // Fill colour equal to the boundary: the region still ends.
    setColour(3);
    floodFill(30, 30, 3);
    EXPECT_EQ(countColour(3), 21 * 21);
}

TEST_F(ScreenTest, FloodFillOfAMazeNeedsNoRecursion)
{
    // Many one-pixel corridors: a fill that recursed per pixel would blow the stack.
    setColour(1);
    for (int x = 0; x < 640; x += 2) {
        line(x, x % 4 ? 1 : 0, x, x % 4 ? 479 : 478);
    }
    setColour(2);
    floodFill(1, 0, 1);
    EXPECT_EQ(countColour(2), 640 * 480 - countColour(1));
}

// Against a plain four-way fill, pixel by pixel, on screens of scattered
// boundary pixels and of runs of every length (the fill passes runs eight
// pixels at a time), with a fill colour of its own, the boundary's, one
// already on the screen, and a boundary no pixel has.
TEST_F(ScreenTest, FloodFillTakesExactlyTheFourWayRegion)
{
    std::srand(30);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        setVideoMode(18);
        const int boundary = round % 4 == 3 ? 99 : 1 + round % 3;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640;) {
                const int run = round % 2 ? 1 + std::rand() % 20 : 1;
                setColour(std::rand() % (round % 2 ? 6 : 3) == 0 ? boundary % 16 : std::rand() % 4);
                for (int i = 0; i < run && x < 640; ++i, ++x) setPixel(x, y);
            }
        const int fill = std::vector<int>{9, boundary % 16, 2, 0}[round % 4];
        int seedX = std::rand() % 640, seedY = std::rand() % 480;
        while (px(seedX, seedY) == boundary) seedX = (seedX + 1) % 640;
        std::vector<int> want(640 * 480);
        for (int i = 0; i < 640 * 480; ++i) want[i] = px(i % 640, i / 640);
        std::vector<bool> taken(640 * 480);
        std::vector<int> stack = {seedY * 640 + seedX};
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            if (taken[i] || want[i] == boundary) continue;
            taken[i] = true;
            want[i] = fill;
            const int x = i % 640, y = i / 640;
            if (x > 0) stack.push_back(i - 1);
            if (x < 639) stack.push_back(i + 1);
            if (y > 0) stack.push_back(i - 640);
            if (y < 479) stack.push_back(i + 640);
        }
        setColour(fill);
        floodFill(seedX, seedY, boundary);
        int wrong = 0;
        for (int i = 0; i < 640 * 480; ++i) wrong += px(i % 640, i / 640) != want[i];
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageSize, FollowsTheByteFormulaWithCornersIncluded)
{
    struct Case {
        int x1, y1, x2, y2;
        long bytes;
    };
    const Case cases[] = {
        {0, 0, 0, 480, 1928},  {0, 0, 640, 0, 328}, {0, 0, 470, 205, 48620}, {55, 55, 75, 75, 256},
        {75, 75, 55, 55, 256}, {0, 0, 7, 0, 8},     {0, 0, 8, 0, 12},
    };
    for (const Case& c : cases) EXPECT_EQ(imageSize(c.x1, c.y1, c.x2, c.y2), c.bytes) << c.x1 << "," << c.y2;
    EXPECT_EQ(imageSize(INT_MIN, 0, INT_MAX, 0), long((4294967296LL + 7) / 8 * 4 + 4));
}

TEST_F(ScreenTest, ImagesRoundTripWithinTheirSize)
{
    for (int x = 0; x < 21; ++x)
        for (int y = 0; y < 21; ++y) {
            setColour((x + 3 * y) & 15);
            setPixel(55 + x, 55 + y);
        }
    std::vector<unsigned char> image(size_t(imageSize(55, 55, 75, 75)) + 16, 0xEE);
    getImage(55, 55, 75, 75, image.data());
    for (size_t i = size_t(imageSize(55, 55, 75, 75)); i < image.size(); ++i) ASSERT_EQ(image[i], 0xEE);
    clearScreen();
    putImage(300, 200, image.data(), putOverwrite);
    for (int x = 0; x < 21; ++x)
        for (int y = 0; y < 21; ++y) ASSERT_EQ(px(300 + x, 200 + y), (x + 3 * y) & 15);
    EXPECT_EQ(px(299, 200), 0);
    EXPECT_EQ(px(321, 200), 0);
}

TEST_F(ScreenTest, XorPutTwiceRestoresAndOverwriteReplaces)
{
    setColour(8);
    line(0, 0, 469, 0);
    std::vector<unsigned char> hair(size_t(imageSize(0, 0, 640, 0)));
    getImage(0, 0, 469, 0, hair.data());
    clearScreen();
    setColour(9);
    setPixel(100, 50);
    putImage(20, 50, hair.data(), putXor);
    EXPECT_EQ(px(100, 50), 9 ^ 8);
    EXPECT_EQ(px(20, 50), 8);
    EXPECT_EQ(px(489, 50), 8);
    EXPECT_EQ(px(490, 50), 0);
    putImage(20, 50, hair.data(), putXor);
    EXPECT_EQ(px(100, 50), 9);
    EXPECT_EQ(countColour(0), 640 * 480 - 1);
    putImage(20, 50, hair.data(), putOverwrite);
    EXPECT_EQ(px(100, 50), 8);
    putImage(20, 60, hair.data(), 1);   // neither action: nothing
    EXPECT_EQ(px(20, 60), 0);
}

// The buffer format written out plainly: width and height as 16-bit little
// endian words, then per row four planes of ceil(w/8) bytes, bit 7 leftmost.
std::vector<unsigned char> referenceImage(int left, int top, int w, int h)
{
    const int rb = (w + 7) / 8;
    std::vector<unsigned char> image(size_t(4 + 4 * rb * h), 0);
    image[0] = (unsigned char)(w), image[1] = (unsigned char)(w >> 8);
    image[2] = (unsigned char)(h), image[3] = (unsigned char)(h >> 8);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int plane = 0; plane < 4; ++plane)
                if (screenPixel(0, left + c, top + r) >> plane & 1)
                    image[size_t(4 + (4 * r + plane) * rb + c / 8)] |= (unsigned char)(0x80 >> c % 8);
    return image;
}

int mixed(int x, int y) { return (x * 7 + y * 13 + (x * y) % 5) & 15; }
// Bands of one colour (0 and 15 among them) 150 pixels wide, so that most
// 64-pixel runs of an image are one colour and some straddle two; in every
// other row one pixel in three differs in plane 1 only.
int bands(int x, int y) { return (((x / 150) * 5 + (y & 4) * 3) & 15) ^ (y % 2 == 0 && x % 3 == 0 ? 2 : 0); }

// Widths around the byte boundaries, at odd and even places: every byte of
// the buffer as the format says, and a put changes only the image's pixels.
TEST_F(ScreenTest, ImagesOfAnyWidthFollowTheFormatPixelByPixel)
{
    struct Case {
        int w, h, x, y;
        int (*pattern)(int, int);
    };
    const Case cases[] = {{1, 1, 3, 5, mixed},      {7, 2, 1, 9, mixed},     {8, 3, 17, 2, mixed},
                          {9, 4, 33, 7, mixed},     {21, 3, 5, 1, mixed},    {64, 2, 301, 40, mixed},
                          {71, 5, 567, 474, mixed}, {640, 2, 0, 0, mixed},   {490, 8, 20, 20, bands},
                          {640, 4, 0, 100, bands},  {135, 6, 3, 301, bands}, {64, 2, 70, 7, bands}};
    for (const Case& c : cases) {
        const auto pattern = c.pattern;
        clearScreen();
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) screen.pixels[0][y * screenMaxWidth + x] = uint8_t(pattern(x, y));
        const int sx = 640 - c.w - c.x, sy = 480 - c.h - c.y;   // the image comes from elsewhere
        std::vector<unsigned char> image(size_t(imageSize(0, 0, c.w - 1, c.h - 1)), 0xEE);
        getImage(sx + c.w - 1, sy + c.h - 1, sx, sy, image.data());
        ASSERT_EQ(image, referenceImage(sx, sy, c.w, c.h)) << c.w;
        for (int action : {putXor, putOverwrite}) {
            for (int y = 0; y < screen.height; ++y)
                for (int x = 0; x < screen.width; ++x)
                    screen.pixels[0][y * screenMaxWidth + x] = uint8_t(pattern(y, x));
            screen.changed = false;
            putImage(c.x, c.y, image.data(), action);
            EXPECT_TRUE(screen.changed);
            for (int y = 0; y < screen.height; ++y)
                for (int x = 0; x < screen.width; ++x) {
                    const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                    const int put = pattern(sx + x - c.x, sy + y - c.y);
                    const int want = !inside ? pattern(y, x) : action == putXor ? pattern(y, x) ^ put : put;
                    ASSERT_EQ(px(x, y), want) << c.w << " action " << action << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(ScreenTest, ImagesOnlyWhollyOnTheScreen)
{
    std::vector<unsigned char> image(size_t(imageSize(0, 0, 9, 9)), 0x5A);
    const std::vector<unsigned char> untouched = image;
    getImage(-1, 0, 8, 9, image.data());
    getImage(631, 0, 640, 9, image.data());
    getImage(0, 471, 9, 480, image.data());
    EXPECT_EQ(image, untouched);
    setColour(4);
    rectangleOutline(0, 0, 9, 9);
    getImage(0, 0, 9, 9, image.data());
    clearScreen();
    putImage(631, 0, image.data(), putOverwrite);   // one column too far
    putImage(0, 471, image.data(), putOverwrite);
    putImage(-1, 0, image.data(), putOverwrite);
    EXPECT_EQ(countColour(4), 0);
    putImage(630, 470, image.data(), putOverwrite);   // exactly fits
    EXPECT_EQ(px(639, 479), 4);
    std::vector<unsigned char> never(64, 0);   // never filled: nothing
    putImage(0, 0, never.data(), putOverwrite);
}

TEST_F(ScreenTest, ViewOriginShiftsGraphicsButNotText)
{
    setViewOrigin(255, 225);
    const ViewPoint v = screenToView(275, 245);
    EXPECT_EQ(v.x, 20);
    EXPECT_EQ(v.y, 20);
    setColour(9);
    setPixel(20, 20);
    EXPECT_EQ(px(275, 245), 9);
    std::vector<unsigned char> image(size_t(imageSize(0, 0, 1, 1)));
    getImage(20, 20, 21, 21, image.data());
    putImage(-255, -225, image.data(), putOverwrite);   // screen (0, 0)
    EXPECT_EQ(px(0, 0), 9);
    setTextPosition(1, 1);
    outText("#");
    EXPECT_NE(countColour(15), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_NE(px(x, y), 9);   // the cell at screen (0,0) was painted
    const ViewPoint far = screenToView(INT_MIN, INT_MIN);
    EXPECT_EQ(far.x, INT_MIN);
}

TEST_F(ScreenTest, ClearAndPages)
{
    setColour(5);
    setPixel(3, 3);
    setTextPosition(5, 5);
    clearScreen();
    EXPECT_EQ(px(3, 3), 0);
    EXPECT_EQ(screen.textRow, 1);
    EXPECT_EQ(screen.textColumn, 1);
    showPage(1);   // mode 18 has one page
    EXPECT_EQ(screen.shownPage, 0);
    setVideoMode(16);
    showPage(1);
    EXPECT_EQ(screen.shownPage, 1);
    setPixel(3, 3);   // still page 0
    EXPECT_EQ(screenPixel(0, 3, 3), 15);
    EXPECT_EQ(screenPixel(1, 3, 3), 0);
    showPage(2);
    EXPECT_EQ(screen.shownPage, 1);
}

// The changed boxes: what a present must send.
Box unionOfChanged()
{
    Box u = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < screen.changedCount; ++i) {
        const Box& b = screen.changedBoxes[i];
        u = {std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
             std::max(u.bottom, b.bottom)};
    }
    return u;
}

long changedArea()
{
    long area = 0;
    for (int i = 0; i < screen.changedCount; ++i)
        area += long(boxWidth(screen.changedBoxes[i])) * boxHeight(screen.changedBoxes[i]);
    return area;
}

bool changedAt(int x, int y)
{
    for (int i = 0; i < screen.changedCount; ++i)
        if (inBox(screen.changedBoxes[i], x, y)) return true;
    return false;
}

// Draws a frame around (200, 200)-(260, 240) in colour 14 and a spot in
// colour 9 (for fills and clears to change), then counts nothing changed.
void changedFixture()
{
    setColour(14);
    rectangleOutline(200, 200, 260, 240);
    setColour(9);
    setPixel(630, 470);
    setColour(12);
    presented();
}

// Each operation on the shown page: every pixel it changed lies in a box,
// the boxes stay within what it may touch, and cover at most maxArea.
TEST_F(ScreenTest, EachDrawingOperationMarksWhatItChanged)
{
    struct Case {
        const char* what;
        void (*draw)();
        Box within;
        long maxArea;
    };
    static std::vector<unsigned char> image(size_t(imageSize(0, 0, 69, 9)));
    const Case cases[] = {
        {"pixel, view origin", [] { setViewOrigin(5, 5), setPixel(10, 20); }, {15, 25, 15, 25}, 1},
        {"pixel row, clipped", [] { setPixelRow(600, 3, 100); }, {600, 3, 639, 3}, 40},
        {"horizontal line", [] { line(10, 7, 400, 7); }, {10, 7, 400, 7}, 391},
        {"vertical line", [] { line(7, 470, 7, 10); }, {7, 10, 7, 470}, 461},
        {"diagonal line", [] { line(30, 400, 480, 40); }, {30, 40, 480, 400}, 451 * 361},
        {"far line, clipped", [] { line(-100000, 50, 100000, 60); }, {0, 50, 639, 60}, 640 * 11},
        {"line off the screen", [] { line(-50, -5, 700, -5); }, {0, 0, -1, -1}, 0},
        {"rectangle", [] { rectangleOutline(300, 100, 100, 200); }, {100, 100, 300, 200}, 2 * 201 + 2 * 101 + 2048},
        {"rectangle, clipped", [] { rectangleOutline(-10, -10, 50, 50); }, {0, 0, 50, 50}, 51 * 51},
        {"flood fill", [] { floodFill(210, 210, 14); }, {201, 201, 259, 239}, 59 * 39},
        {"overwrite put",
         [] {
             getImage(195, 195, 264, 204, image.data());
             putImage(400, 300, image.data(), putOverwrite);
         },
         {400, 300, 469, 309},
         70 * 10},
        {"xor put",
         [] {
             getImage(195, 195, 264, 204, image.data());
             putImage(190, 236, image.data(), putXor);
         },
         {190, 236, 259, 245},
         70 * 10},
        {"text cells, view origin ignored",
         [] {
             setViewOrigin(100, 100), setTextPosition(3, 10);
             outText("ab");
         },
         {72, 32, 87, 47},
         16 * 16},
        {"inverted console cell",
         [] {
             setTextPosition(30, 80);
             consoleWriteInverted('x');
         },
         {632, 464, 639, 479},
         8 * 16},
        {"console scroll", [] { setTextPosition(30, 1), consoleWrite("\n", 1); }, {0, 0, 639, 479}, 640 * 480},
        {"clear", [] { clearScreen(); }, {0, 0, 639, 479}, 640 * 480},
        {"mode set", [] { setVideoMode(18); }, {0, 0, 639, 479}, 640 * 480},
    };
    for (const Case& c : cases) {
        SetUp();
        changedFixture();
        std::vector<uint8_t> before(screen.pixels[0], screen.pixels[0] + sizeof screen.pixels[0]);
        c.draw();
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (before[size_t(y * screenMaxWidth + x)] != px(x, y)) {
                    ASSERT_TRUE(changedAt(x, y)) << c.what << " at " << x << "," << y;
                }
        EXPECT_LE(changedArea(), c.maxArea) << c.what;
        if (c.maxArea == 0) {
            EXPECT_EQ(screen.changedCount, 0) << c.what;
            continue;
        }
        const Box u = unionOfChanged();
        EXPECT_TRUE(u.left >= c.within.left && u.top >= c.within.top && u.right <= c.within.right &&
                    u.bottom <= c.within.bottom)
            << c.what << ": " << u.left << "," << u.top << " " << u.right << "," << u.bottom;
    }
}

// Boxes that touch or come near become one; far ones stay apart up to the
// limit, then the nearest are merged, every change still covered.
TEST_F(ScreenTest, ChangedBoxesMergeIntoAFew)
{
    presented();
    setTextPosition(2, 3);
    outText("hello");
    ASSERT_EQ(screen.changedCount, 1);
    EXPECT_EQ(changedArea(), 40 * 16);
    setPixel(17, 20);   // inside: nothing new
    EXPECT_EQ(changedArea(), 40 * 16);
    setPixel(600, 400);
    EXPECT_EQ(screen.changedCount, 2);

    // A cross-hair moved by a pixel, as the plot view does it: two XOR
    // puts of each hairline, sent as a few thin boxes, not their crossing's
    // 490 x 430.
    presented();
    setColour(8);
    line(0, 0, 489, 0);
    line(639, 0, 639, 429);
    std::vector<unsigned char> across(size_t(imageSize(0, 0, 489, 0))), down(size_t(imageSize(0, 0, 0, 429)));
    getImage(0, 0, 489, 0, across.data());
    getImage(639, 0, 639, 429, down.data());
    presented();
    putImage(10, 150, across.data(), putXor);
    putImage(300, 10, down.data(), putXor);
    putImage(10, 151, across.data(), putXor);
    putImage(301, 10, down.data(), putXor);
    EXPECT_LE(screen.changedCount, 3);
    EXPECT_LE(changedArea(), 2 * 490 + 2 * 430);

    presented();
    for (int i = 0; i < 40; ++i) setPixel(i % 8 * 80, i / 8 * 90);
    EXPECT_LE(screen.changedCount, changedBoxLimit);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(changedAt(i % 8 * 80, i / 8 * 90)) << i;
}

// What a present sends of the changed boxes: every changed pixel in exactly
// one rectangle, the rectangles thin (a moved cross-hair and a new readout
// cost about what changed, not the cells rewritten the same), what the
// display has brought up to date over all of the boxes; too many needed,
// the boxes.
TEST_F(ScreenTest, ChangedRectsSendEveryChangedPixelOnce)
{
    const auto pixels = [] {
        return std::vector<uint8_t>(screen.pixels[0], screen.pixels[0] + screenMaxWidth * screenMaxHeight);
    };
    // Checks one present's rectangles against before and now; the pixels sent.
    const auto check = [](const std::vector<uint8_t>& before, const std::vector<uint8_t>& now,
                          const std::vector<uint8_t>& shown, const Box* rects, int count) {
        long long sent = 0;
        for (int i = 0; i < count; ++i) {
            sent += (long long)boxWidth(rects[i]) * boxHeight(rects[i]);
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(rects[i].left <= rects[j].right && rects[j].left <= rects[i].right &&
                             rects[i].top <= rects[j].bottom && rects[j].top <= rects[i].bottom)
                    << "rectangles " << j << " and " << i << " overlap";
        }
        for (int y = 0; y < screenMaxHeight; ++y)
            for (int x = 0; x < screenMaxWidth; ++x) {
                const size_t at = size_t(y) * screenMaxWidth + size_t(x);
                if (before[at] == now[at]) continue;
                int in = 0;
                for (int i = 0; i < count; ++i) in += inBox(rects[i], x, y);
                EXPECT_EQ(in, 1) << "changed pixel (" << x << ", " << y << ")";
                EXPECT_EQ(shown[at], now[at]);
                if (in != 1) return sent;
            }
        return sent;
    };
    Box rects[64];

    // A cross-hair moved by a pixel and its readout rewritten.
    setColour(8);
    line(0, 0, 469, 0);
    line(639, 0, 639, 409);
    std::vector<unsigned char> across(size_t(imageSize(0, 0, 469, 0))), down(size_t(imageSize(0, 0, 0, 409)));
    getImage(0, 0, 469, 0, across.data());
    getImage(639, 0, 639, 409, down.data());
    clearScreen();
    putImage(20, 150, across.data(), putXor);
    putImage(300, 20, down.data(), putXor);
    setTextPosition(4, 67);
    outText("-1.25");
    presented();
    const std::vector<uint8_t> before = pixels();
    putImage(20, 150, across.data(), putXor);
    putImage(300, 20, down.data(), putXor);
    putImage(20, 151, across.data(), putXor);
    putImage(301, 20, down.data(), putXor);
    setTextPosition(4, 67);
    outText("-1.26");
    const std::vector<uint8_t> now = pixels();
    long long changed = 0;
    for (size_t i = 0; i < now.size(); ++i) changed += now[i] != before[i];
    std::vector<uint8_t> shown = before;
    const int n = changedRects(now.data(), shown.data(), screen.changedBoxes, screen.changedCount, rects, 64);
    ASSERT_GE(n, 1);
    const long long sent = check(before, now, shown, rects, n);
    EXPECT_LE(sent, changed + 128) << n << " rectangles";
    EXPECT_LT(sent, changedArea());   // the readout's unchanged digits stay
    EXPECT_EQ(shown, now);
    // Sent again, nothing is left to send.
    EXPECT_EQ(changedRects(now.data(), shown.data(), screen.changedBoxes, screen.changedCount, rects, 64), 0);

    // Random changes in random boxes, some overlapping, some beyond the
    // limit; in every third round a column of each box changed too, rows
    // that repeat the row above.
    std::srand(30);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> from(before.size()), to;
        for (uint8_t& p : from) p = uint8_t(std::rand() % 2);
        to = from;
        Box list[changedBoxLimit];
        const int count = 1 + std::rand() % changedBoxLimit;
        for (int i = 0; i < count; ++i) {
            const int x = std::rand() % 600, y = std::rand() % 440, w = 1 + std::rand() % 40, h = 1 + std::rand() % 40;
            list[i] = {x, y, x + w - 1, y + h - 1};
            for (int k = std::rand() % (round % 3 == 0 ? 400 : 12); k > 0; --k)
                to[size_t(y + std::rand() % h) * screenMaxWidth + size_t(x + std::rand() % w)] ^= 3;
            const int column = x + std::rand() % w;
            for (int r = y; round % 3 == 1 && r < y + h; ++r) to[size_t(r) * screenMaxWidth + size_t(column)] ^= 4;
        }
        shown.assign(from.begin(), from.end());
        const int got = changedRects(to.data(), shown.data(), list, count, rects, 64);
        SCOPED_TRACE(round);
        if (got >= 0) check(from, to, shown, rects, got);
        for (int i = 0; i < count; ++i)
            for (int y = list[i].top; y <= list[i].bottom; ++y)
                for (int x = list[i].left; x <= list[i].right; ++x)
                    ASSERT_EQ(shown[size_t(y) * screenMaxWidth + size_t(x)],
                              to[size_t(y) * screenMaxWidth + size_t(x)]);
    }
}

// A present takes them all; drawing on a page not shown marks nothing, and
// showing another page marks the whole screen.
TEST_F(ScreenTest, PresentsAndPagesDecideWhatIsChanged)
{
    EXPECT_EQ(changedArea(), 640 * 480);   // the mode set
    presented();
    EXPECT_FALSE(screen.changed);
    EXPECT_EQ(screen.changedCount, 0);
    setVideoMode(16);
    presented();
    showPage(1);
    EXPECT_EQ(changedArea(), 640 * 350);
    presented();
    setPixel(5, 5);
    outText("a");
    clearScreen();
    EXPECT_EQ(screen.changedCount, 0);
    showPage(1);   // already shown
    EXPECT_EQ(screen.changedCount, 0);
    showPage(0);
    EXPECT_EQ(changedArea(), 640 * 350);
    markChanged({630, 340, 700, 400});   // clipped to the mode
    markChanged({10, 10, 9, 20});        // empty
    EXPECT_EQ(changedArea(), 640 * 350);
    setVideoMode(-1);
    EXPECT_EQ(screen.changedCount, 0);
    EXPECT_FALSE(screen.changed);
}

TEST_F(ScreenTest, VisibleChangesMarkTheScreen)
{
    screen.changed = false;
    setColour(3);
    moveTo(1, 1);
    setViewOrigin(1, 1);
    EXPECT_FALSE(screen.changed);
    setPixel(1, 1);
    EXPECT_TRUE(screen.changed);
    screen.changed = false;
    outText("a");
    EXPECT_TRUE(screen.changed);
}

}   // namespace
