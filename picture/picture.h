// picture.h - the picture edition: the screen picture file and pictureplot.
//
// Contract:
//  - A picture file is a run-length coded stream of colour indices drawn
//    pixel by pixel in reading order, rows of 640 pixels from the top-left
//    corner.  An item is one byte b below 128 (one pixel of colour b) or a
//    byte b of 128..255 and a colour byte c (b - 127 pixels of colour c).
//    Colours above 15 draw colour 15.
//  - Reading is text-mode reading on every platform: a 13 right before a 10
//    is dropped, the first 26 ends the data, nothing else changes.  A run
//    whose colour byte is missing takes colour 15.
//  - The loader draws with setColour and setPixel or setPixelRow at the
//    picture cursor and never stops the program whatever the bytes; pixels
//    below row 349 are read and not drawn.
//  - pictureMain is the whole pictureplot program after the backend is
//    chosen, from the state of a fresh process.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device.h"

struct LayoutProfile;

constexpr int pictureRowWidth = 640;   // a constant of the format
constexpr int pictureHeight = 350;
constexpr int picturePixels = pictureRowWidth * pictureHeight;
constexpr int pictureEndOfData = -1;   // readPictureByte past the data

// The pixel cursor: where the next pixel of a load lands.
extern int16_t pictureCursorX, pictureCursorY;

// A byte source with the text-mode translations: a file read in binary
// through its own buffer, or bytes in memory.
struct PictureReader {
    int fd;                      // -1 for a memory source
    const unsigned char* data;   // the buffered or given bytes
    size_t length, position;
    int pending;                   // a byte read ahead after a 13, or -1
    bool ended;                    // a 26 or the end has been met
    bool failed;                   // the file reported a read error
    int error;                     // errno of that error
    bool tooLong;                  // the file went past limit
    uint64_t fileBytes;            // raw bytes read from the file so far
    uint64_t limit;                // 0: none
    unsigned char buffer[65536];   // one refill; stop requests are checked per refill
};

// Starts a reader over an open file descriptor (not closed by the reader).
// Each refill checks the stop requests (checkStopRequest); more than
// `limit` bytes (0: no limit) end the data and set tooLong.
void openPictureReader(PictureReader& reader, int fd, uint64_t limit = 0);
// Starts a reader over bytes in memory.
void openPictureReader(PictureReader& reader, const unsigned char* bytes, size_t length);
// The next byte 0..255 after the translations, or pictureEndOfData.
int readPictureByte(PictureReader& reader);

// One pixel on: x + 1, wrapping to the next row at 640; y stops at its
// largest value so a long file never wraps back onto the screen.
void advancePictureCursor();

// Sets the cursor to (0, 0) and draws every item of the reader; a run is
// drawn a row piece at a time, right after its item is read.
void drawPicture(PictureReader& reader);

// How a picture file is opened.
struct PictureFileRules {
    bool regularOnly;   // refuse folders, FIFOs, devices, sockets (never blocks)
    uint64_t limit;     // refuse data longer than this; 0: read to the end
};
constexpr PictureFileRules pictureplotRules = {true, 0};
// Draws the picture in `path`; nullptr, or why it could not be read
// ("a FIFO, not a regular file", strerror text, ...).
const char* loadScreenPictureFile(const char* path, const PictureFileRules& rules = pictureplotRules);
// What a file that is not a regular file is, from its st_mode, for
// messages: "a folder, not a regular file", "a FIFO, ...", ...
const char* fileKind(mode_t mode);

// The places pictureplot looks for "function.dat", in order: the current
// folder; the installed share folder, found from the program's folder
// (bin/ beside share/funcplot/); the program's folder itself, where the
// build tree keeps a copy.  An empty programFolder: the current folder only.
std::vector<std::string> pictureSearchPlaces(const std::string& programFolder);
// The folder of the running program, "" when the system does not tell.
std::string runningProgramFolder();
// True when the file begins with the PNG signature (read without blocking).
bool isPngFile(const char* path);
// True when the bytes begin with the PNG signature.
bool hasPngSignature(const unsigned char* bytes, size_t length);
// Draws the first of the places that exists.  One line on standard error
// when none does (naming every place), when it cannot be read, or when it
// is a PNG (still drawn as its bytes say: the format has no signature).
void loadScreenPictureFrom(const std::vector<std::string>& places);

// loadScreenPictureFrom(pictureSearchPlaces(runningProgramFolder())).
void loadScreenPicture();

// Encodes 640x350 colour indices 0..15 with the longest runs, so that the
// bytes survive the reader: no 13 before a 10, no 26, no colour above 15.
std::vector<unsigned char> encodePicture(const uint8_t* pixels);
// The palette colour nearest in RGB to each of `count` 0xRRGGBB pixels
// (ties go to the lower index), for encodePicture.
void nearestPaletteColours(const uint32_t* rgb, uint8_t* indices, size_t count);

// pictureplot's screen constants for the renderer.
extern const LayoutProfile pictureLayout;

// The four button regions; a button acts strictly inside its box.
constexpr Box zoomInRegion = {515, 247, 565, 282};
constexpr Box newFormulaRegion = {515, 295, 565, 330};
constexpr Box zoomOutRegion = {580, 247, 630, 282};
constexpr Box exitRegion = {580, 295, 630, 330};

// The program: start-up, formula loop, event loop; 0 after Esc or EXIT.
int pictureMain(int argc, char** argv);
// pictureMain's two halves, so that a fuzz target can start many runs from
// one captured start-up: startPicture runs up to the pointer at (20, 20);
// runPicture runs the formula and event loops until Esc or EXIT and leaves
// the exit path (pointer, video mode, images) to pictureMain.
void startPicture();
void runPicture();
