// picturefile.cpp - reading, drawing and writing the screen picture.
#include "picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device.h"
#include "screen.h"

int16_t pictureCursorX, pictureCursorY;

namespace {

constexpr int byteCarriageReturn = 13;
constexpr int byteLineFeed = 10;
constexpr int byteEndOfFile = 26;
constexpr int runBase = 127;   // a count byte b gives b - 127 pixels
constexpr int longestRun = 128;

// The next raw byte, or pictureEndOfData; refills from the file, looking
// at the stop requests first so that no file is too long to close.
int rawByte(PictureReader& reader)
{
    if (reader.position < reader.length) return reader.data[reader.position++];
    if (reader.fd < 0 || reader.failed || reader.tooLong) return pictureEndOfData;
    checkStopRequest();
    ssize_t got;
    do got = read(reader.fd, reader.buffer, sizeof reader.buffer);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        if (got < 0) {
            reader.failed = true;
            reader.error = errno;
        }
        return pictureEndOfData;
    }
    reader.fileBytes += static_cast<uint64_t>(got);
    if (reader.limit != 0 && reader.fileBytes > reader.limit) {
        reader.tooLong = true;
        return pictureEndOfData;
    }
    reader.data = reader.buffer;
    reader.length = static_cast<size_t>(got);
    reader.position = 1;
    return reader.buffer[0];
}

void startReader(PictureReader& reader)
{
    reader.fd = -1;
    reader.data = nullptr;
    reader.length = 0;
    reader.position = 0;
    reader.pending = -1;
    reader.ended = false;
    reader.failed = false;
    reader.error = 0;
    reader.tooLong = false;
    reader.fileBytes = 0;
    reader.limit = 0;
}

// Opens a picture file for reading; -1 with the reason in `why`.  Under
// regularOnly the open cannot block (a FIFO without a writer) and only a
// regular file is kept; a folder is never kept.
int openPictureFile(const char* path, bool regularOnly, const char*& why)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) {
        int error = errno;
        struct stat st;
        // A socket cannot be opened at all; name it rather than ENXIO.
        why = error == ENXIO && stat(path, &st) == 0 ? fileKind(st.st_mode) : strerror(error);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = strerror(errno);
        close(fd);
        return -1;
    }
    if (S_ISREG(st.st_mode) || (!regularOnly && !S_ISDIR(st.st_mode))) return fd;
    why = fileKind(st.st_mode);
    close(fd);
    return -1;
}

// The drawing-colour rule: anything above 15 is 15.
int paletteIndex(int value) { return value > 15 ? 15 : value; }

void setPixelAtCursor()
{
    // Rows past the screen are read, not drawn; the device clips them too.
    if (pictureCursorY < pictureHeight) setPixel(pictureCursorX, pictureCursorY);
}

}   // namespace

void openPictureReader(PictureReader& reader, int fd, uint64_t limit)
{
    startReader(reader);
    reader.fd = fd;
    reader.limit = limit;
}

void openPictureReader(PictureReader& reader, const unsigned char* bytes, size_t length)
{
    startReader(reader);
    reader.data = bytes;
    reader.length = bytes != nullptr ? length : 0;
}

// Text-mode rules: 13 10 gives 10; the first 26 ends the data for good.
int readPictureByte(PictureReader& reader)
{
    if (reader.ended) return pictureEndOfData;
    int b = reader.pending;
    reader.pending = -1;
    if (b < 0) b = rawByte(reader);
    if (b == byteCarriageReturn) {
        int next = rawByte(reader);
        if (next == byteLineFeed) b = byteLineFeed;
        else reader.pending = next;   // a 26 or the end stays ahead of the 13
    }
    if (b == byteEndOfFile || b == pictureEndOfData) {
        reader.ended = true;
        return pictureEndOfData;
    }
    return b;
}

void advancePictureCursor()
{
    ++pictureCursorX;
    if (pictureCursorX == pictureRowWidth) {
        pictureCursorX = 0;
        if (pictureCursorY < INT16_MAX) ++pictureCursorY;
    }
}

namespace {

// n pixels at the cursor, a row piece at a time; rows past the screen are
// read, not drawn.
void drawRun(int n)
{
    while (n > 0) {
        int piece = pictureRowWidth - pictureCursorX;
        if (piece > n) piece = n;
        if (pictureCursorY < pictureHeight) setPixelRow(pictureCursorX, pictureCursorY, piece);
        n -= piece;
        pictureCursorX = static_cast<int16_t>(pictureCursorX + piece - 1);
        advancePictureCursor();   // the piece's last pixel, wrapping as one
    }
}

}   // namespace

// Items in reading order; the colour is set once per item.
void drawPicture(PictureReader& reader)
{
    pictureCursorX = 0;
    pictureCursorY = 0;
    for (;;) {
        int b = readPictureByte(reader);
        if (b == pictureEndOfData) return;
        if (b <= runBase) {
            setColour(b);
            setPixelAtCursor();
            advancePictureCursor();
            continue;
        }
        int c = readPictureByte(reader);   // end of data here draws colour 15
        setColour(c);
        drawRun(b - runBase);
    }
}

const char* loadScreenPictureFile(const char* path, const PictureFileRules& rules)
{
    const char* why = nullptr;
    int fd = openPictureFile(path, rules.regularOnly, why);
    if (fd < 0) return why;
    static PictureReader reader;   // 64 KiB buffer: kept off the stack
    openPictureReader(reader, fd, rules.limit);
    drawPicture(reader);
    close(fd);
    if (reader.tooLong) {
        static char tooLong[96];
        snprintf(tooLong, sizeof tooLong, "longer than %llu MiB, far beyond any picture",
                 static_cast<unsigned long long>(rules.limit >> 20));
        return tooLong;
    }
    return reader.failed ? strerror(reader.error) : nullptr;
}

// Runs of up to 128 pixels; a one-pixel item of colour 10 right after a
// byte 13 is written as the run 128, 10 so the reader keeps both.
std::vector<unsigned char> encodePicture(const uint8_t* pixels)
{
    std::vector<unsigned char> out;
    out.reserve(16384);
    int i = 0;
    while (i < picturePixels) {
        int colour = paletteIndex(pixels[i]);
        int length = 1;
        while (i + length < picturePixels && length < longestRun && paletteIndex(pixels[i + length]) == colour)
            ++length;
        bool afterThirteen = !out.empty() && out.back() == byteCarriageReturn;
        if (length == 1 && !(colour == byteLineFeed && afterThirteen)) {
            out.push_back(static_cast<unsigned char>(colour));
        } else {
            out.push_back(static_cast<unsigned char>(runBase + length));
            out.push_back(static_cast<unsigned char>(colour));
        }
        i += length;
    }
    return out;
}

// Runs of one colour are the rule in a picture: a pixel like the one before
// takes its answer.
void nearestPaletteColours(const uint32_t* rgb, uint8_t* indices, size_t count)
{
    uint8_t best = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || rgb[i] != rgb[i - 1]) {
            long bestDistance = -1;
            for (int c = 0; c < 16; ++c) {
                const long dr = long((rgb[i] >> 16) & 255) - long((paletteRgb[c] >> 16) & 255);
                const long dg = long((rgb[i] >> 8) & 255) - long((paletteRgb[c] >> 8) & 255);
                const long db = long(rgb[i] & 255) - long(paletteRgb[c] & 255);
                const long distance = dr * dr + dg * dg + db * db;
                if (bestDistance < 0 || distance < bestDistance) {
                    best = uint8_t(c);
                    bestDistance = distance;
                }
            }
        }
        indices[i] = best;
    }
}

const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder, not a regular file";
    if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}
