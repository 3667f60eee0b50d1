// pngwrite.h - PNGs for the tests: any colour type, depth and interlace,
// written by libpng's row writer, and PNGs that only claim a size.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

struct TestPng {
    TestPng(int w, int h, int type, int bits, bool adam7 = false)
        : width(w), height(h), colourType(type), depth(bits), interlaced(adam7)
    {}
    int width, height;
    int colourType;   // PNG_COLOR_TYPE_...
    int depth;
    bool interlaced;
    std::vector<uint16_t> samples;    // row by row, the type's channels a pixel (palette: the index)
    std::vector<png_color> palette;   // PLTE of a palette image
    std::vector<png_byte> opacity;    // tRNS of a palette image: alpha per entry
    std::vector<uint16_t> clear;      // tRNS of a grey or RGB image: the transparent colour
    double gamma = 0;                 // gAMA when not 0
};

// Samples a pixel of the colour type.
inline int testPngChannels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// The file's bytes; empty if libpng refuses the description.
inline std::vector<unsigned char> writeTestPng(const TestPng& p)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = testPngChannels(p.colourType);
    const int bytes = p.depth == 16 ? 2 : 1;   // below 8 bits: one sample a byte, packed by libpng
    std::vector<png_byte> rows(size_t(p.width) * p.height * channels * bytes);
    for (size_t i = 0; i < p.samples.size() && i * bytes < rows.size(); ++i) {
        if (bytes == 2) {
            rows[2 * i] = png_byte(p.samples[i] >> 8);
            rows[2 * i + 1] = png_byte(p.samples[i]);
        } else {
            rows[i] = png_byte(p.samples[i]);
        }
    }
    std::vector<png_bytep> pointers(p.height);
    for (int y = 0; y < p.height; ++y) pointers[y] = &rows[size_t(y) * p.width * channels * bytes];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp s, png_bytep data, size_t n) {
            auto* o = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(s));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), p.depth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
    if (!p.opacity.empty()) png_set_tRNS(png, info, p.opacity.data(), int(p.opacity.size()), nullptr);
    if (!p.clear.empty()) {
        png_color_16 colour{};
        colour.gray = p.clear[0];
        if (p.clear.size() == 3) {
            colour.red = p.clear[0];
            colour.green = p.clear[1];
            colour.blue = p.clear[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (p.gamma != 0) png_set_gAMA(png, info, p.gamma);
    png_write_info(png, info);
    if (p.depth < 8) png_set_packing(png);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Appends a chunk of `type` holding `data`, with its length and checksum.
inline void appendPngChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
    };
    be32(uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i) {
        c ^= out[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    be32(~c);
}

// A PNG whose header claims width x height 8-bit RGB pixels, followed by
// `idat` as its only image data.
inline std::vector<unsigned char> claimedSizePng(uint32_t width, uint32_t height,
                                                 const std::vector<unsigned char>& idat = {})
{
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, no interlace
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IDAT", idat);
    appendPngChunk(out, "IEND", {});
    return out;
}
