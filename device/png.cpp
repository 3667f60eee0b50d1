// png.cpp - PNG writing and reading through libpng's simplified API; the
// only file that includes png.h.
#include "pngfile.h"
#include "headless.h"
#include "screen.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

// The simplified API's description of an RGB picture of width x height.
png_image rgbImage(int width, int height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    return image;
}

std::vector<uint8_t> rgbBytes(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgb[3 * i] = uint8_t(pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(pixels[i]);
    }
    return rgb;
}

}   // namespace

bool encodePng(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out)
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height) return false;
    const std::vector<uint8_t> rgb = rgbBytes(width, height, pixels);
    png_image image = rgbImage(width, height);
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return false;
    out.resize(size);
    return true;
}

bool writePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height) return false;
    const std::vector<uint8_t> rgb = rgbBytes(width, height, pixels);
    png_image image = rgbImage(width, height);
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

namespace {

bool refuse(png_image& image, const char* why, char* reason, int reasonSize)
{
    if (reason && reasonSize > 0)
        std::snprintf(reason, size_t(reasonSize), "%s", image.message[0] ? image.message : why);
    png_image_free(&image);
    return false;
}

}   // namespace

bool readPng(const char* path, int& width, int& height, std::vector<uint32_t>& pixels, char* reason, int reasonSize)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return refuse(image, "not a PNG file", reason, reasonSize);
    if (image.width > png_uint_32(pngMaxSide) || image.height > png_uint_32(pngMaxSide)) {
        char why[96];
        std::snprintf(why, sizeof why, "the picture is %ux%u, larger than %dx%d", image.width, image.height, pngMaxSide,
                      pngMaxSide);
        image.message[0] = '\0';
        return refuse(image, why, reason, reasonSize);
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return refuse(image, "unreadable PNG", reason, reasonSize);
    width = int(image.width);
    height = int(image.height);
    pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

std::vector<uint32_t> screenRgb(int page, int& width, int& height)
{
    width = screen.width;
    height = screen.height;
    std::vector<uint32_t> out(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = paletteRgb[screenPixel(page, x, y) & 15];
    return out;
}

bool writeScreenPng(const char* path, int page)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> rgb = screenRgb(page, w, h);
    return writePng(path, w, h, rgb);
}
