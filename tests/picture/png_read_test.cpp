// The PNG reader that picturetool encodes from: every colour type and
// depth as libpng's simplified reader read them, 16 bits as their 8-bit
// copy, the size refused from the header, and a reason for each failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pngfile.h"
#include "pngwrite.h"
#include "pngpaths.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Read {
    bool ok;
    int width, height;
    // Each pixel is 0xRRGGBB, row by row, the layout simplifiedRead builds for comparison.
    std::vector<uint32_t> pixels;
    std::string reason;
};

// The reader on bytes in memory, its outputs -1 and empty where untouched.
Read readBytes(const Bytes& bytes, PngShape shape = {pngMaxSide, pngMaxSide, false})
{
    Read r{false, -1, -1, {}, ""};
    PngInput input;
    input.data = bytes.data();
    input.size = bytes.size();
    char reason[160] = "";
    r.ok = readPngFrom(input, shape, r.width, r.height, r.pixels, reason, sizeof reason);
    r.reason = reason;
    return r;
}

// What libpng's simplified reader makes of the bytes, composed onto black:
// what the encoder read before it had a reader of its own.
std::vector<uint32_t> simplifiedRead(const Bytes& bytes)
{
    // libpng wants the structure zeroed and its version set before the read begins. The format is
    // set only afterwards, since beginning the read fills that field from the header, and
    // PNG_IMAGE_SIZE depends on it.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // With no background given, libpng composes translucent pixels onto what the buffer already
    // holds; the vector starts as zeros, which makes that black. A row stride of 0 means rows
    // without padding.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint32_t> out(rgb.size() / 3);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return out;
}

// An odd-sized picture of random samples, every alpha value among them; a
// palette image gets a palette of `entries` colours, some translucent.
TestPng randomPng(int colourType, int depth, bool interlaced, unsigned seed)
{
    // Neither side is a multiple of 8, so packed rows end inside a byte: 37 one-bit pixels take 5
    // bytes and leave 3 bits over. Interlaced passes come out uneven too.
    TestPng p{37, 11, colourType, depth, interlaced};
    std::mt19937 random(seed);
    const int channels = testPngChannels(colourType);
    // The largest sample of this depth, also used as a mask: 1 for 1 bit, 255 for 8. For a palette
    // image it is the last valid index.
    const uint32_t top = (1u << depth) - 1;
    p.samples.resize(size_t(p.width) * p.height * channels);
    for (size_t i = 0; i < p.samples.size(); ++i) p.samples[i] = uint16_t(random() & top);
    // Alpha is the last sample of a pixel, so pixel i has it at (i + 1) * channels - 1. At 8 bits
    // i * 257 & 255 is i itself, and the 407 pixels have room for all 256 values.
    if (colourType & PNG_COLOR_MASK_ALPHA)
        for (size_t i = 0; i < 256 && (i + 1) * channels <= p.samples.size(); ++i)
            p.samples[(i + 1) * channels - 1] = uint16_t(i * 257 & top);
    // One entry for every index the depth can express, so no random sample points past the
    // palette. Entries 0, 3, 6 and so on are opaque.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        for (uint32_t e = 0; e <= top; ++e) {
            p.palette.push_back({png_byte(random()), png_byte(random()), png_byte(random())});
            p.opacity.push_back(png_byte(e % 3 == 0 ? 255 : random()));
        }
    return p;
}

TEST(PngRead, EveryKindBelowSixteenBitsReadsAsTheSimplifiedReaderReadIt)
{
    struct Case {
        int colourType, depth;
        bool interlaced, transparency;
    };
    // Alpha types have no transparency case because PNG forbids tRNS there, and depths below 8
    // exist only for grey and palette images.
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, false},      {PNG_COLOR_TYPE_GRAY, 2, true, false},
        {PNG_COLOR_TYPE_GRAY, 4, false, true},       {PNG_COLOR_TYPE_GRAY, 8, false, false},
        {PNG_COLOR_TYPE_GRAY, 8, true, true},        {PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {PNG_COLOR_TYPE_PALETTE, 2, false, true},    {PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {PNG_COLOR_TYPE_PALETTE, 8, false, true},    {PNG_COLOR_TYPE_RGB, 8, false, false},
        {PNG_COLOR_TYPE_RGB, 8, true, true},         {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.colourType << ", " << c.depth << " bits"
                                        << (c.interlaced ? ", interlaced" : "") << (c.transparency ? ", tRNS" : ""));
        TestPng p = randomPng(c.colourType, c.depth, c.interlaced, seed++);
        // randomPng gives every palette image an opacity table, so it is dropped when the case
        // wants no tRNS. For grey and RGB the transparent colour is taken from the first pixel,
        // which guarantees at least one match.
        if (!c.transparency) p.opacity.clear();
        else if (c.colourType == PNG_COLOR_TYPE_GRAY) p.clear = {p.samples[0]};
        else if (c.colourType == PNG_COLOR_TYPE_RGB) p.clear = {p.samples[0], p.samples[1], p.samples[2]};
        const Bytes bytes = writeTestPng(p);
        ASSERT_FALSE(bytes.empty());
        const Read r = readBytes(bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.width, p.width);
        EXPECT_EQ(r.height, p.height);
        const std::vector<uint32_t> expected = simplifiedRead(bytes);
        // Both vectors are indexed below, so their sizes must agree first; this also catches a
        // failed simplifiedRead, which returns no pixels.
        ASSERT_EQ(r.pixels.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(r.pixels[i], expected[i]) << "pixel " << i;
        if (!p.clear.empty()) {
            EXPECT_EQ(r.pixels[0], 0u) << "the tRNS colour is black";
        }
    }
}

// The 16-bit copy of an 8-bit picture (each sample v as v * 257) reads as
// the picture itself, whatever gamma the copy's gAMA claims.
TEST(PngRead, SixteenBitsReadAsTheirEightBitCopy)
{
    struct Case {
        int colourType;
        bool interlaced, transparency;
        double gamma;
    };
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, false, false, 0},       {PNG_COLOR_TYPE_GRAY, true, true, 1.0},
        {PNG_COLOR_TYPE_RGB, false, false, 0},        {PNG_COLOR_TYPE_RGB, false, true, 1 / 2.2},
        {PNG_COLOR_TYPE_GRAY_ALPHA, false, false, 0}, {PNG_COLOR_TYPE_RGB_ALPHA, false, false, 0},
        {PNG_COLOR_TYPE_RGB_ALPHA, true, false, 1.0},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.colourType << (c.interlaced ? ", interlaced" : "")
                                        << (c.transparency ? ", tRNS" : "") << ", gAMA " << c.gamma);
        TestPng eight = randomPng(c.colourType, 8, c.interlaced, seed++);
        // Grey is colour type 0 and needs one sample; the only other type with transparency in
        // these cases is RGB, which needs three.
        if (c.transparency) eight.clear.assign(eight.samples.begin(), eight.samples.begin() + (c.colourType ? 3 : 1));
        TestPng sixteen = eight;
        sixteen.depth = 16;
        sixteen.gamma = c.gamma;
        // Multiplying by 257 repeats the byte: 0x27 becomes 0x2727. The transparent colour must be
        // widened the same way, or it would no longer match any pixel.
        for (uint16_t& v : sixteen.samples) v = uint16_t(v * 257);
        for (uint16_t& v : sixteen.clear) v = uint16_t(v * 257);
        // The two reads are compared with each other, not with simplifiedRead, because libpng's
        // simplified reader can take 16-bit samples as linear light and give other values.
        const Read a = readBytes(writeTestPng(eight)), b = readBytes(writeTestPng(sixteen));
        ASSERT_TRUE(a.ok && b.ok) << a.reason << b.reason;
        EXPECT_EQ(a.pixels, b.pixels);
    }
}

TEST(PngRead, SixteenBitValuesAreScaledPlainly)
{
    // v * 255 / 65535 to the nearest; 0x2727 is 0x27, not a lighter grey.
    const std::vector<uint16_t> values = {0x0000, 0x0080, 0x0081, 0x2727, 0x7FFF, 0x8000, 0xFF00, 0xFFFF};
    // Dividing by 257 is the same scaling: 0x0080 gives 0.498 and rounds to 0, 0x0081 gives 0.502
    // and rounds to 1. 0xFF00 gives 254.01, so 0xFE, where keeping just the high byte would give
    // 0xFF.
    const std::vector<uint32_t> expected = {0x000000, 0x000000, 0x010101, 0x272727,
                                            0x7F7F7F, 0x808080, 0xFEFEFE, 0xFFFFFF};
    TestPng p{int(values.size()), 1, PNG_COLOR_TYPE_GRAY, 16};
    p.samples = values;
    const Read r = readBytes(writeTestPng(p));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.pixels, expected);
}

TEST(PngRead, TheSizeIsRefusedFromTheHeader)
{
    struct Case {
        uint32_t width, height;
        PngShape shape;
        const char* reason;
    };
    // The last field chooses how the sides are used: true demands exactly this size, false makes
    // them upper limits.
    const PngShape picture = {640, 350, true}, anySize = {pngMaxSide, pngMaxSide, false};
    // The cases miss by one row or one column as well as by far; 2147483647 is the largest side a
    // PNG header may hold.
    const Case cases[] = {
        {8192, 8192, picture, "the picture is 8192x8192, it must be 640x350"},
        {2147483647, 2147483647, picture, "the picture is 2147483647x2147483647, it must be 640x350"},
        {640, 351, picture, "the picture is 640x351, it must be 640x350"},
        {639, 350, picture, "the picture is 639x350, it must be 640x350"},
        {1, 1, picture, "the picture is 1x1, it must be 640x350"},
        {100000, 100000, anySize, "the picture is 100000x100000, larger than 8192x8192"},
        {8193, 1, anySize, "the picture is 8193x1, larger than 8192x8192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A few bytes of image data: the refusal comes before any is read.
        const Read r = readBytes(claimedSizePng(c.width, c.height, {0x78, 0x9C, 0x03, 0x00}), c.shape);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, c.reason);
        // A refusal must leave the caller's width and pixels as they were passed in.
        EXPECT_EQ(r.width, -1);
        EXPECT_TRUE(r.pixels.empty());
    }
    // The counterpart to the refusals: the exact size passes under the same shape, and grey 0x55
    // fills all three colour bytes.
    TestPng exact{640, 350, PNG_COLOR_TYPE_GRAY, 8};
    exact.samples.assign(640 * 350, 0x55);
    const Read r = readBytes(writeTestPng(exact), picture);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.pixels, std::vector<uint32_t>(640 * 350, 0x555555));
}

TEST(PngRead, EachFailureSaysWhatIsWrong)
{
    TestPng p{16, 16, PNG_COLOR_TYPE_RGB, 8};
    std::mt19937 random(7);
    // Random samples hardly compress, so image data makes up most of the file and a cut at half
    // its size falls inside it.
    for (int i = 0; i < 16 * 16 * 3; ++i) p.samples.push_back(uint16_t(random() & 255));
    const Bytes good = writeTestPng(p);
    ASSERT_TRUE(readBytes(good).ok);
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    Bytes badCrc = good;
    // The signature takes 8 bytes, then IHDR has 4 of length, 4 of type and 13 of data, so its
    // checksum begins at offset 29.
    badCrc[29] ^= 1;   // in IHDR's checksum
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // A short input counts as truncated only if its bytes agree with the signature so far; three
    // other bytes are no PNG. The last 12 bytes are the whole IEND chunk: length, type and
    // checksum, with no data.
    const Case cases[] = {
        {"empty", {}, "empty file"},
        {"another format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a PNG file"},
        {"three bytes of text", {'a', 'b', 'c'}, "not a PNG file"},
        {"half a signature", cut(4), "truncated PNG"},
        {"only the signature", cut(8), "truncated PNG"},
        {"cut in the header", cut(20), "truncated PNG"},
        {"cut in the data", cut(good.size() / 2), "truncated PNG"},
        {"no IEND", cut(good.size() - 12), "truncated PNG"},
        {"a wrong checksum", badCrc, "damaged PNG (IHDR: CRC error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readBytes(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, c.reason);
    }
}

TEST(PngRead, ADescriptorIsReadOnlyUpToItsLimit)
{
    // A 16x16 PNG behind a 2 MiB chunk that nothing reads, through a file.
    TestPng p{16, 16, PNG_COLOR_TYPE_GRAY, 8};
    p.samples.assign(256, 0x80);
    Bytes bytes = writeTestPng(p);
    Bytes filler;
    // The lower-case first letter marks the chunk as ancillary, which lets a decoder skip it
    // although it doesn't know the type.
    appendPngChunk(filler, "zzZz", Bytes(2 << 20));   // after IHDR, a chunk of no known kind
    // Offset 33 is the end of IHDR: 8 bytes of signature and 25 of chunk. The reader must
    // therefore get past the filler before it meets any image data.
    bytes.insert(bytes.begin() + 33, filler.begin(), filler.end());
    const std::string path = testing::TempDir() + "png_read_limit.png";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    // The same file is read under a limit of 1 MiB, which the filler exceeds, and with 0, which
    // sets no limit and must succeed.
    for (uint64_t limit : {uint64_t(1) << 20, uint64_t(0)}) {
        SCOPED_TRACE(limit);
        PngInput input;
        // Opened anew for each limit, so that the second read starts at the beginning of the file
        // again.
        input.fd = open(path.c_str(), O_RDONLY);
        input.limit = limit;
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        char reason[160] = "";
        const bool ok = readPngFrom(input, {16, 16, true}, w, h, pixels, reason, sizeof reason);
        close(input.fd);
        if (limit) {
            EXPECT_STREQ(reason, "longer than 1 MiB, far beyond any picture");
        } else {
            EXPECT_TRUE(ok) << reason;
        }
    }
    remove(path.c_str());

    // A folder can be opened read-only on Linux, so a successful open doesn't prove there is a
    // file to read; the name ends in .png to look like one.
    const std::string folder = testing::TempDir() + "png_read_folder.png";
    mkdir(folder.c_str(), 0755);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    char reason[160] = "";
    EXPECT_FALSE(readPng(folder.c_str(), w, h, pixels, reason, sizeof reason));
    EXPECT_STREQ(reason, "a folder, not a file");
    rmdir(folder.c_str());
}

}   // namespace
