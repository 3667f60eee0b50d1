// The picture reader and loader: byte sequences and the pixels they draw.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "device.h"
#include "headless.h"
#include "picture.h"
#include "readable.h"
#include "screen.h"

namespace {

constexpr int untouched = 6;   // prefilled, so pixels set in colour 0 show

using Bytes = std::vector<unsigned char>;

struct Pixel {
    int x, y, colour;
};

// A case lists a few sample pixels, often the last one of a run and the first one after it, so
// that a wrong run length shows. endX and endY are where the next pixel would go: seven pixels
// leave (7, 0).
struct LoadCase {
    const char* name;
    Bytes bytes;
    std::vector<Pixel> pixels;
    int endX, endY;
};

Bytes repeat(Bytes item, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), item.begin(), item.end());
    return out;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 630 pixels of colour 0: four runs of 128 and one of 118.
const Bytes to630 = concat(repeat({0xFF, 0x00}, 4), {0xF5, 0x00});

// Tests of this class start on a headless mode 16 screen filled with the value untouched. They
// draw from memory with load() or from a file, then read back page 0 and the global cursor.
class PictureFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        useHeadless(Script{});
        setVideoMode(16);
        // Filled after the mode is set, so that whatever that leaves is overwritten. The fill
        // covers page 1 too, where a stray write would show.
        memset(screen.pixels, untouched, sizeof screen.pixels);
    }
    void load(const Bytes& bytes)
    {
        PictureReader reader;
        openPictureReader(reader, bytes.data(), bytes.size());
        drawPicture(reader);
    }
    std::string tempPath(const char* name) { return testing::TempDir() + "picture_file_" + name; }
};

TEST_F(PictureFile, ByteSequencesDrawAsTheFormatSays)
{
    // A byte of 0x80 or more is a count: its low seven bits plus one give the run length, and the
    // next byte the colour. A smaller byte is one pixel. In "items and runs" 0x03 sets pixel 0,
    // 0x83 0x0F pixels 1 to 4, 0x80 0x00 pixel 5 and 0x0C pixel 6. In the wrapping case 0x8E is a
    // run of 15: ten pixels finish row 0 and five start row 1. Before any of this, 13 10 becomes
    // 10 and 26 ends the data, even between a count and its colour.
    const std::vector<LoadCase> cases = {
        {"empty", {}, {{0, 0, untouched}}, 0, 0},
        {"items and runs",
         {0x03, 0x83, 0x0F, 0x80, 0x00, 0x0C},
         {{0, 0, 3}, {1, 0, 15}, {4, 0, 15}, {5, 0, 0}, {6, 0, 12}, {7, 0, untouched}},
         7,
         0},
        {"five longest runs fill row 0", repeat({0xFF, 0x09}, 5), {{0, 0, 9}, {639, 0, 9}, {0, 1, untouched}}, 0, 1},
        {"a run wraps to the next row",
         concat(to630, {0x8E, 0x02}),
         {{629, 0, 0}, {630, 0, 2}, {639, 0, 2}, {0, 1, 2}, {4, 1, 2}, {5, 1, untouched}},
         5,
         1},
        {"13 10 reads as 10", {0x0D, 0x0A}, {{0, 0, 10}, {1, 0, untouched}}, 1, 0},
        {"13 then the run 128 10 keeps both", {0x0D, 0x80, 0x0A}, {{0, 0, 13}, {1, 0, 10}}, 2, 0},
        {"a colour 13 before 10 becomes colour 10",
         {0x85, 0x0D, 0x0A},
         {{0, 0, 10}, {5, 0, 10}, {6, 0, untouched}},
         6,
         0},
        {"13 13 10 reads as 13 10", {0x0D, 0x0D, 0x0A}, {{0, 0, 13}, {1, 0, 10}}, 2, 0},
        {"13 last stays", {0x01, 0x0D}, {{0, 0, 1}, {1, 0, 13}}, 2, 0},
        {"26 ends the data", {0x05, 0x1A, 0x07}, {{0, 0, 5}, {1, 0, untouched}}, 1, 0},
        {"13 before 26 stays", {0x0D, 0x1A, 0x0A}, {{0, 0, 13}, {1, 0, untouched}}, 1, 0},
        {"a trailing count byte draws colour 15",
         {0x01, 0x85},
         {{0, 0, 1}, {1, 0, 15}, {6, 0, 15}, {7, 0, untouched}},
         7,
         0},
        {"a count byte before 26 draws colour 15", {0x85, 0x1A, 0x03}, {{5, 0, 15}, {6, 0, untouched}}, 6, 0},
        {"colours above 15 draw 15",
         {0x7F, 0x81, 0x10, 0x82, 0xFF},
         {{0, 0, 15}, {1, 0, 15}, {2, 0, 15}, {5, 0, 15}, {6, 0, untouched}},
         6,
         0},
        {"a full screen ends at (0, 350)",
         repeat({0xFF, 0x0C}, picturePixels / 128),
         {{0, 0, 12}, {639, 349, 12}},
         0,
         350},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the fill is repeated between cases, not the mode, so the expected positions also
        // need each load to start again at (0, 0).
        memset(screen.pixels, untouched, sizeof screen.pixels);
        load(c.bytes);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(screenPixel(0, p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
        EXPECT_EQ(pictureCursorX, c.endX);
        EXPECT_EQ(pictureCursorY, c.endY);
        EXPECT_EQ(screenPixel(1, 0, 0), untouched) << "page 1 is never drawn";
    }
}

TEST_F(PictureFile, DataPastTheScreenIsReadNotDrawn)
{
    // The screen takes 224000 / 128 = 1750 runs. The 15 runs after them are 1920 pixels, three
    // more rows, which take the cursor from row 350 to 353.
    Bytes bytes = concat(repeat({0xFF, 0x0C}, picturePixels / 128), repeat({0xFF, 0x05}, 5 * 3));
    load(bytes);
    EXPECT_EQ(pictureCursorX, 0);
    EXPECT_EQ(pictureCursorY, 353);
    EXPECT_EQ(screen.pixels[0][350 * screenMaxWidth], untouched) << "the buffer below the mode";
}

TEST_F(PictureFile, AVeryLongFileNeverWrapsBackOntoTheScreen)
{
    // 32,768 rows bring a 16-bit row counter back to 0 if it wraps.
    Bytes bytes = concat(repeat({0xFF, 0x0C}, 5 * 32768), repeat({0xFF, 0x05}, 5));
    load(bytes);
    // The row counter stops at 32767. If it came back to 0, the last five runs, one row of colour
    // 5, would replace the 12 in row 0.
    EXPECT_EQ(pictureCursorY, INT16_MAX);
    EXPECT_EQ(screenPixel(0, 0, 0), 12);
    EXPECT_EQ(screenPixel(0, 639, 0), 12);
}

TEST_F(PictureFile, FileReadingTranslatesAcrossBufferRefills)
{
    // The 13 10 pair straddles the reader's 65536-byte refill.
    Bytes bytes = concat(repeat({0x01}, 65535), {0x0D, 0x0A, 0x02});
    std::string path = tempPath("straddle.dat");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    EXPECT_EQ(loadScreenPictureFile(path.c_str()), nullptr);
    // The 65535 single pixels end at (254, 102). The pair makes one pixel of colour 10 at (255,
    // 102), the 2 lands at (256, 102) and the cursor stops at x 257.
    EXPECT_EQ(screenPixel(0, 65534 % 640, 65534 / 640), 1);
    EXPECT_EQ(screenPixel(0, 65535 % 640, 65535 / 640), 10);
    EXPECT_EQ(screenPixel(0, 65536 % 640, 65536 / 640), 2);
    EXPECT_EQ(pictureCursorX, 65537 % 640);
    remove(path.c_str());
}

TEST_F(PictureFile, FilesThatCannotBeReadReportTheirReason)
{
    std::string missing = tempPath("missing.dat");
    remove(missing.c_str());
    EXPECT_STREQ(loadScreenPictureFile(missing.c_str()), strerror(ENOENT));
    std::string folder = tempPath("folder.dat");
    mkdir(folder.c_str(), 0755);
    EXPECT_STREQ(loadScreenPictureFile(folder.c_str()), "a folder, not a regular file");
    rmdir(folder.c_str());
    EXPECT_EQ(screenPixel(0, 0, 0), untouched);

    std::string empty = tempPath("empty.dat");
    fclose(fopen(empty.c_str(), "wb"));
    EXPECT_EQ(loadScreenPictureFile(empty.c_str()), nullptr);
    EXPECT_EQ(screenPixel(0, 0, 0), untouched);
    remove(empty.c_str());
}

TEST(PictureEncoder, OutputSurvivesTheReader)
{
    // Colour 13 next to single pixels of 10, and runs beyond 128.
    static uint8_t pixels[picturePixels];
    // As plain bytes, 13 then 10 would be read back as one 10, so the 10 needs a count byte before
    // it, as in 0x0D 0x80 0x0A.
    for (int i = 0; i < picturePixels; ++i) pixels[i] = (i % 2 == 0) ? 13 : 10;
    for (int i = 1000; i < 1300; ++i) pixels[i] = 10;
    // 129 pixels are one more than the longest run, so they take two items, the second ending
    // right before the 10 at pixel 2129.
    for (int i = 2000; i < 2129; ++i) pixels[i] = 13;
    pixels[2129] = 10;
    Bytes bytes = encodePicture(pixels);
    EXPECT_EQ(firstUnreadableByte(bytes), bytes.size());
    useHeadless(Script{});
    setVideoMode(16);
    PictureReader reader;
    openPictureReader(reader, bytes.data(), bytes.size());
    drawPicture(reader);
    EXPECT_EQ(pictureCursorX, 0);
    EXPECT_EQ(pictureCursorY, 350);
    for (int i = 0; i < picturePixels; ++i) ASSERT_EQ(screenPixel(0, i % 640, i / 640), pixels[i]) << i;
}

}   // namespace
