// png.cpp - PNG encoding through libpng's simplified API, reading through
// its row by row one; the only file of the programs that includes png.h.
#include "pngfile.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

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

namespace {

// Where libpng's reads come from: memory, or a descriptor through a buffer.
struct Source {
    PngInput input;
    size_t position, filled;   // in input.data, or in buffer
    uint64_t taken;            // bytes handed on
    bool ended;                // the input ran out
    bool tooLong;              // past input.limit
    int error;                 // errno of a failed read
    uint8_t buffer[16384];
};

// Up to n bytes of the input; fewer only at its end, on an error or past
// the limit.
size_t take(Source& s, uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (s.input.fd < 0 && s.position == s.input.size) {
            s.ended = true;
            break;
        }
        if (s.input.fd >= 0 && s.position == s.filled) {
            ssize_t got;
            do got = read(s.input.fd, s.buffer, sizeof s.buffer);
            while (got < 0 && errno == EINTR);
            if (got <= 0) {
                if (got < 0) s.error = errno;
                else s.ended = true;
                break;
            }
            s.position = 0;
            s.filled = size_t(got);
        }
        const uint8_t* from = s.input.fd < 0 ? s.input.data : s.buffer;
        const size_t piece = std::min(n - done, (s.input.fd < 0 ? s.input.size : s.filled) - s.position);
        std::memcpy(out + done, from + s.position, piece);
        s.position += piece;
        done += piece;
    }
    s.taken += done;
    if (s.input.limit != 0 && s.taken > s.input.limit) s.tooLong = true;
    return s.tooLong ? 0 : done;
}

// One read: the source, and what went wrong.
struct Reading {
    Source source;
    bool notPng;        // the signature is wrong
    bool wrongShape;    // the header's size is not one of the shape's
    char message[96];   // libpng's error
};

// libpng's errors: the message kept, then back to decode's setjmp.
void onError(png_structp png, png_const_charp message)
{
    Reading& r = *static_cast<Reading*>(png_get_error_ptr(png));
    std::snprintf(r.message, sizeof r.message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, ...) change nothing read: unsaid.
void onWarning(png_structp, png_const_charp) {}

// libpng's reads; the source says why one came up short.
void onRead(png_structp png, png_bytep out, size_t n)
{
    if (take(*static_cast<Source*>(png_get_io_ptr(png)), out, n) != n) png_error(png, "the input ended");
}

// Both of libpng's structures, destroyed together.
struct Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Decoder()
    {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Whether the header's size is one the shape takes.
bool fits(png_uint_32 width, png_uint_32 height, const PngShape& shape)
{
    const png_uint_32 w = png_uint_32(shape.width), h = png_uint_32(shape.height);
    return shape.exact ? width == w && height == h : width <= w && height <= h;
}

// A palette image's entries that are neither opaque nor transparent, as
// 0xRRGGBBAA.
void translucentEntries(png_structp png, png_infop info, std::vector<uint32_t>& entries)
{
    png_colorp colours = nullptr;
    png_bytep alpha = nullptr;
    int count = 0, alphas = 0;
    if (!png_get_PLTE(png, info, &colours, &count) || !png_get_tRNS(png, info, &alpha, &alphas, nullptr)) return;
    for (int i = 0; i < alphas && i < count; ++i)
        if (alpha[i] != 0 && alpha[i] != 255)
            entries.push_back(uint32_t(colours[i].red) << 24 | uint32_t(colours[i].green) << 16 |
                              uint32_t(colours[i].blue) << 8 | alpha[i]);
}

// The part that libpng may leave by longjmp, so nothing with a destructor
// lives here: the header, its size checked, then every row as RGBA bytes
// straight into the caller's pixels (each pass over them when interlaced).
bool decode(Decoder& d, Reading& r, const PngShape& shape, png_uint_32& width, png_uint_32& height,
            std::vector<uint32_t>& pixels, std::vector<uint32_t>& translucent)
{
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &r.source, onRead);
    png_set_user_limits(d.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);   // the shape is the limit
    // Only IHDR, PLTE, tRNS, IDAT and IEND: no gamma, profiles or text.
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Mutated bytes get past the checksums to the code behind them.
    png_set_crc_action(d.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(d.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t head[8];
    const size_t got = take(r.source, head, sizeof head);
    if (got < sizeof head || std::memcmp(head, signature, sizeof head) != 0) {
        r.notPng = std::memcmp(head, signature, got) != 0;
        return false;
    }
    png_set_sig_bytes(d.png, 8);
    png_read_info(d.png, d.info);
    width = png_get_image_width(d.png, d.info);
    height = png_get_image_height(d.png, d.info);
    if (!fits(width, height, shape)) {
        r.wrongShape = true;
        return false;
    }
    if (png_get_color_type(d.png, d.info) == PNG_COLOR_TYPE_PALETTE) translucentEntries(d.png, d.info, translucent);
    png_set_expand(d.png);     // palette to RGB, grey to 8 bits, tRNS to alpha
    png_set_scale_16(d.png);   // v * 255 / 65535, rounded; no gamma
    png_set_gray_to_rgb(d.png);
    png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    if (png_get_rowbytes(d.png, d.info) != size_t(width) * 4) png_error(d.png, "rows of an unexpected size");
    pixels.assign(size_t(width) * height, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(d.png, reinterpret_cast<png_bytep>(&pixels[size_t(y) * width]), nullptr);
    png_read_end(d.png, nullptr);
    return true;
}

// libpng's simplified reader, which the encoder used from the start,
// composes partly transparent pixels onto black in linear light through
// tables of its own: a palette image's entries in its palette, any other
// image's 8-bit values one by one.  So that pictures keep encoding as they
// did, that reader is asked how it composes those it meets: a small image
// of them, written and read back.
std::vector<uint8_t> simplifiedRoundTrip(png_image& image, const void* pixels, const void* colourMap)
{
    png_alloc_size_t size = 0;
    std::vector<uint8_t> file;
    if (png_image_write_get_memory_size(image, size, 0, pixels, 0, colourMap)) {
        file.resize(size);
        if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, colourMap)) file.clear();
    }
    png_image back;
    std::memset(&back, 0, sizeof back);
    back.version = PNG_IMAGE_VERSION;
    // Only memory can fail for an image libpng has just written itself.
    if (file.empty() || !png_image_begin_read_from_memory(&back, file.data(), file.size())) throw std::bad_alloc();
    back.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(back));   // black, to compose onto
    if (!png_image_finish_read(&back, nullptr, rgb.data(), 0, nullptr)) throw std::bad_alloc();
    return rgb;
}

// Every 8-bit value (column) under every alpha (row), composed: asked once.
const uint8_t* composedValues()
{
    static std::vector<uint8_t> table;
    if (!table.empty()) return table.data();
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (size_t i = 0; i < 256 * 256; ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = uint8_t(i);
        rgba[4 * i + 3] = uint8_t(i >> 8);
    }
    png_image image = rgbImage(256, 256);
    image.format = PNG_FORMAT_RGBA;
    image.flags = PNG_IMAGE_FLAG_FAST;
    const std::vector<uint8_t> rgb = simplifiedRoundTrip(image, rgba.data(), nullptr);
    table.resize(256 * 256);
    for (size_t i = 0; i < table.size(); ++i) table[i] = rgb[3 * i];
    return table.data();
}

// Palette entries 0xRRGGBBAA, sorted, and each one's colour composed.
struct ComposedEntries {
    std::vector<uint32_t> entries, rgb;
};

// The entries composed by the simplified reader, as a palette image of one
// row holding each once.
ComposedEntries composedEntries(std::vector<uint32_t> entries)
{
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<uint8_t> colourMap(entries.size() * 4), indices(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        for (int k = 0; k < 4; ++k) colourMap[4 * i + k] = uint8_t(entries[i] >> (24 - 8 * k));
        indices[i] = uint8_t(i);
    }
    png_image image = rgbImage(int(entries.size()), 1);
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = png_uint_32(entries.size());
    const std::vector<uint8_t> rgb = simplifiedRoundTrip(image, indices.data(), colourMap.data());
    ComposedEntries out{entries, std::vector<uint32_t>(entries.size())};
    for (size_t i = 0; i < entries.size(); ++i)
        out.rgb[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return out;
}

// RGBA bytes to 0xRRGGBB in place, transparency composed onto black; a
// palette image's translucent pixels are found among its entries.
void composeRgb(std::vector<uint32_t>& pixels, const std::vector<uint32_t>& translucent)
{
    const ComposedEntries palette = translucent.empty() ? ComposedEntries{} : composedEntries(translucent);
    const uint8_t* values = nullptr;
    for (uint32_t& pixel : pixels) {
        uint8_t c[4];
        std::memcpy(c, &pixel, 4);
        if (c[3] == 0) {
            c[0] = c[1] = c[2] = 0;
        } else if (c[3] != 255) {
            const uint32_t entry = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
            const auto found = std::lower_bound(palette.entries.begin(), palette.entries.end(), entry);
            if (found != palette.entries.end() && *found == entry) {
                pixel = palette.rgb[size_t(found - palette.entries.begin())];
                continue;
            }
            if (!values) values = composedValues();
            const uint8_t* row = values + 256 * c[3];
            for (int k = 0; k < 3; ++k) c[k] = row[c[k]];
        }
        pixel = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
}

// The one line that says why a read failed.
void explain(const Reading& r, const PngShape& shape, png_uint_32 width, png_uint_32 height, char* reason,
             int reasonSize)
{
    if (!reason || reasonSize <= 0) return;
    const size_t n = size_t(reasonSize);
    const Source& s = r.source;
    if (s.error) std::snprintf(reason, n, "%s", std::strerror(s.error));
    else if (s.tooLong)
        std::snprintf(reason, n, "longer than %llu MiB, far beyond any picture",
                      static_cast<unsigned long long>(s.input.limit >> 20));
    else if (s.ended && s.taken == 0) std::snprintf(reason, n, "empty file");
    else if (r.notPng) std::snprintf(reason, n, "not a PNG file");
    else if (s.ended) std::snprintf(reason, n, "truncated PNG");
    else if (r.wrongShape)
        std::snprintf(reason, n, "the picture is %ux%u, %s %dx%d", width, height,
                      shape.exact ? "it must be" : "larger than", shape.width, shape.height);
    else if (std::strstr(r.message, "memory")) std::snprintf(reason, n, "out of memory");
    else std::snprintf(reason, n, "damaged PNG (%s)", r.message);
}

}   // namespace

bool readPngFrom(const PngInput& input, const PngShape& shape, int& width, int& height, std::vector<uint32_t>& pixels,
                 char* reason, int reasonSize)
{
    Reading r{};
    r.source.input = input;
    Decoder d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onError, onWarning);
    if (d.png) d.info = png_create_info_struct(d.png);
    if (!d.info) std::snprintf(r.message, sizeof r.message, "out of memory");
    std::vector<uint32_t> out, translucent;
    png_uint_32 w = 0, h = 0;
    if (!d.info || !decode(d, r, shape, w, h, out, translucent)) {
        explain(r, shape, w, h, reason, reasonSize);
        return false;
    }
    composeRgb(out, translucent);
    width = int(w);
    height = int(h);
    pixels.swap(out);
    return true;
}
