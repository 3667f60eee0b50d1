// picturetool: encode and decode round trips, and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "device.h"
#include "headless.h"
#include "picture.h"
#include "pngfile.h"
#include "readable.h"
#include "screen.h"
#include "pngpaths.h"

namespace {

// Each test works in a fresh folder, kept with a trailing slash so that names can be appended. The
// tool runs as a separate program and is judged by its exit status, its messages and the files it
// leaves.
class PictureTool : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "picturetool_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + folder + "'";
        (void)system(command.c_str());
    }
    // Returns the wait status from system(), not the exit code, so callers only compare it with 0.
    // The shell splits the arguments at spaces, so the paths must hold none.
    int tool(const std::string& arguments)
    {
        std::string command = std::string(PICTURETOOL) + " " + arguments + " 2>/dev/null";
        return system(command.c_str());
    }
    // Every name in the folder, to see that nothing partial is left.
    std::vector<std::string> listing()
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
        // readdir promises no order; sorting lets two listings be compared directly.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs of every length 1..300 in turn of colours 13, 10 and another, then
// random runs, mostly of colours 10 and 13, a third of them single pixels.
std::vector<uint8_t> randomPicture(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(picturePixels);
    int i = 0;
    // The lengths add up to 45150, well inside the 224000 pixels, so this loop needs no bound
    // check. Lengths divisible by 3 get colour 13 and the next length gets 10, so runs of 3 and 4
    // pixels put 13 right before 10, the pair that reading could merge.
    for (int length = 1; length <= 300; ++length) {
        int colour = length % 3 == 0 ? 13 : length % 3 == 1 ? 10 : static_cast<int>(random() % 16);
        for (int k = 0; k < length; ++k) pixels[i++] = static_cast<uint8_t>(colour);
    }
    while (i < picturePixels) {
        int kind = random() % 4;
        int colour = kind == 0 ? 10 : kind == 1 ? 13 : static_cast<int>(random() % 16);
        int length = random() % 3 == 0 ? 1 : 1 + static_cast<int>(random() % 300);
        for (int k = 0; k < length && i < picturePixels; ++k) pixels[i++] = static_cast<uint8_t>(colour);
    }
    return pixels;
}

// Writes indices as a PNG through the headless screen of `mode`.
void writePicturePng(const std::string& path, const std::vector<uint8_t>& pixels, int mode = 16)
{
    useHeadless(Script{});
    setVideoMode(mode);
    // Draws 350 rows whatever the mode. In mode 18 the PNG is still 480 rows high, which makes an
    // input of the wrong size.
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureRowWidth; ++x) {
            setColour(pixels[y * pictureRowWidth + x]);
            setPixel(x, y);
        }
    // A failed ASSERT returns from this helper only, not from the test, and needs the function to
    // be void.
    ASSERT_TRUE(writeScreenPng(path.c_str(), 0));
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    // An int, because the byte 0xFF, the count of the longest run, must stay distinct from EOF.
    int c;
    while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    fclose(file);
    return bytes;
}

TEST_F(PictureTool, EncodeThenDecodeGivesThePictureBack)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> pixels = randomPicture(seed);
        std::string png = folder + "in.png", dat = folder + "out.dat", back = folder + "back.png";
        writePicturePng(png, pixels);
        ASSERT_EQ(tool("encode " + png + " " + dat), 0);
        ASSERT_EQ(tool("decode " + dat + " " + back), 0);

        std::vector<unsigned char> bytes = readBytes(dat);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(firstUnreadableByte(bytes), bytes.size());

        int width = 0, height = 0;
        std::vector<uint32_t> rgb;
        ASSERT_TRUE(readPng(back.c_str(), width, height, rgb));
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 350);
        // The PNG holds colours, not indices, so the original indices go through the palette
        // first.
        for (int i = 0; i < picturePixels; ++i) ASSERT_EQ(rgb[i], paletteRgb[pixels[i]]) << "pixel " << i;
    }
}

TEST_F(PictureTool, NearColoursMapToThePalette)
{
    // A slightly-off palette colour still encodes as its index.
    std::string png = folder + "off.png", dat = folder + "off.dat";
    // Near light blue (0x5555FF) all over.
    ASSERT_TRUE(writePng(png.c_str(), 640, 350, std::vector<uint32_t>(picturePixels, 0x5058F0)));
    ASSERT_EQ(tool("encode " + png + " " + dat), 0);
    std::vector<unsigned char> bytes = readBytes(dat);
    // 0x5058F0 is off by 5, 3 and 15 in red, green and blue, yet gives index 9 throughout. One
    // even colour makes 1750 runs of 128 at two bytes each, 3500 bytes.
    ASSERT_EQ(bytes.size(), 2u * picturePixels / 128);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 9);
}

TEST_F(PictureTool, FailuresLeaveNoOutputBehind)
{
    std::string png = folder + "in.png", wrong = folder + "tall.png", dat = folder + "in.dat";
    writePicturePng(png, std::vector<uint8_t>(picturePixels, 4));
    writePicturePng(wrong, std::vector<uint8_t>(picturePixels, 4), 18);   // 640x480
    // This has to succeed: it shows that the tool runs at all, so a non-zero status below is not
    // just a program that could not start. It also makes in.dat for the calls that follow.
    ASSERT_EQ(tool("encode " + png + " " + dat), 0);
    mkdir((folder + "adir").c_str(), 0755);
    // Taken once the inputs and adir exist, so one comparison at the end catches a new name left
    // by any of the failing calls.
    std::vector<std::string> before = listing();

    EXPECT_NE(tool("encode " + folder + "missing.png " + folder + "a.dat"), 0);
    EXPECT_NE(tool("encode " + wrong + " " + folder + "a.dat"), 0);
    EXPECT_NE(tool("encode " + dat + " " + folder + "a.dat"), 0) << "not a PNG";
    EXPECT_NE(tool("encode " + png + " " + folder + "nofolder/a.dat"), 0);
    EXPECT_NE(tool("encode " + png + " " + folder + "adir"), 0);
    EXPECT_NE(tool("decode " + folder + "missing.dat " + folder + "a.png"), 0);
    EXPECT_NE(tool("decode " + folder + "adir " + folder + "a.png"), 0);
    EXPECT_NE(tool("decode " + dat + " " + folder + "adir"), 0);
    EXPECT_NE(tool("decode " + dat + " " + folder + "nofolder/a.png"), 0);
    EXPECT_NE(tool("frobnicate " + png + " " + dat), 0);
    EXPECT_EQ(listing(), before);
}

// A PNG is the one file surely not a picture: decode names it and writes
// nothing, where any other bytes would be drawn as they say.
TEST_F(PictureTool, DecodeRefusesAPng)
{
    std::string png = folder + "in.png", out = folder + "out.png";
    writePicturePng(png, std::vector<uint8_t>(picturePixels, 4));
    std::vector<std::string> before = listing();
    // tool() throws stderr away, so the command is run here with its messages sent into the pipe.
    std::string command = std::string(PICTURETOOL) + " decode " + png + " " + out + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = "";
    // fgets returns null when nothing was written; the empty line then fails the comparison below.
    if (fgets(line, sizeof line, pipe) == nullptr) line[0] = '\0';
    int status = pclose(pipe);
    // pclose gives a wait status, as system() does. Asking for exit code 1 tells a refusal from an
    // end by signal or from the shell's 127 for a program it cannot find.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(std::string(line),
              "picturetool: " + png + ": a PNG image, not a picture file (picturetool encode makes one)\n");
    EXPECT_EQ(listing(), before);
}

}   // namespace
