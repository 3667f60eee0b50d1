// picturefile.cpp - reading, drawing and writing the screen picture.
#include "picture.h"

#include <cerrno>
#include <cstring>

#include "device.h"

int16_t pictureCursorX, pictureCursorY;

namespace {

constexpr int byteCarriageReturn = 13;
constexpr int byteLineFeed = 10;
constexpr int byteEndOfFile = 26;
constexpr int runBase = 127;        // a count byte b gives b - 127 pixels
constexpr int longestRun = 128;

// The next raw byte, or pictureEndOfData; refills from the file.
int rawByte(PictureReader& reader) {
    if (reader.position < reader.length) return reader.data[reader.position++];
    if (reader.file == nullptr || reader.failed) return pictureEndOfData;
    size_t got = fread(reader.buffer, 1, sizeof reader.buffer, reader.file);
    if (got == 0) {
        if (ferror(reader.file)) {
            reader.failed = true;
            reader.error = errno != 0 ? errno : EIO;
        }
        return pictureEndOfData;
    }
    reader.data = reader.buffer;
    reader.length = got;
    reader.position = 1;
    return reader.buffer[0];
}

void startReader(PictureReader& reader) {
    reader.file = nullptr;
    reader.data = nullptr;
    reader.length = 0;
    reader.position = 0;
    reader.pending = -1;
    reader.ended = false;
    reader.failed = false;
    reader.error = 0;
}

// The drawing-colour rule: anything above 15 is 15.
int paletteIndex(int value) { return value > 15 ? 15 : value; }

void setPixelAtCursor() {
    // Rows past the screen are read, not drawn; the device clips them too.
    if (pictureCursorY < pictureHeight) setPixel(pictureCursorX, pictureCursorY);
}

}  // namespace

void openPictureReader(PictureReader& reader, FILE* file) {
    startReader(reader);
    reader.file = file;
}

void openPictureReader(PictureReader& reader, const unsigned char* bytes, size_t length) {
    startReader(reader);
    reader.data = bytes;
    reader.length = bytes != nullptr ? length : 0;
}

// Text-mode rules: 13 10 gives 10; the first 26 ends the data for good.
int readPictureByte(PictureReader& reader) {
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

void advancePictureCursor() {
    ++pictureCursorX;
    if (pictureCursorX == pictureRowWidth) {
        pictureCursorX = 0;
        if (pictureCursorY < INT16_MAX) ++pictureCursorY;
    }
}

// Items in reading order; the colour is set once per item.
void drawPicture(PictureReader& reader) {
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
        int n = b - runBase;
        int c = readPictureByte(reader);   // end of data here draws colour 15
        setColour(c);
        for (int i = 0; i < n; ++i) {
            setPixelAtCursor();
            advancePictureCursor();
        }
    }
}

int loadScreenPictureFile(const char* path) {
    errno = 0;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return errno != 0 ? errno : ENOENT;
    static PictureReader reader;   // 4 KiB buffer: kept off the stack
    openPictureReader(reader, file);
    drawPicture(reader);
    fclose(file);
    return reader.failed ? reader.error : 0;
}

// Runs of up to 128 pixels; a one-pixel item of colour 10 right after a
// byte 13 is written as the run 128, 10 so the reader keeps both.
std::vector<unsigned char> encodePicture(const uint8_t* pixels) {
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
