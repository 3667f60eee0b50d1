// device.h - the 16-colour screen, keyboard, mouse and pause services.
//
// Contract:
//  - One process-wide screen.  setVideoMode(18) gives 640x480, one page,
//    text grid 80x30 of 8x16 cells; setVideoMode(16) gives 640x350, two
//    pages, 80x25 of 8x14 cells; setVideoMode(-1) goes back to the terminal
//    (the window closes, console output goes to standard output again).
//    After a mode set: every page colour 0, colour 15, view origin (0, 0),
//    text position (1, 1).
//  - Drawing always goes to page 0; showPage only chooses the page shown.
//  - Graphics coordinates are view coordinates (screen minus view origin);
//    all drawing is clipped to the screen.  Coordinates are plain ints so a
//    far view never overflows; anything off the screen is simply not drawn.
//  - Text positions are (row, column) from 1 and ignore the view origin.
//    Every character written paints its whole cell: glyph pixels in the
//    text colour, the rest colour 0.  Text output is white (15); console
//    and error console output light grey (7), the DOS console's colour.
//    Both take "\r" and "\n" as a terminal does, wrap after column 80 and
//    scroll the screen up one text row at the bottom.  Characters are code
//    page 437.
//  - Keys: readKey gives one code at a time; an extended key is 0 followed
//    by its PC scan code.  keycodes.h names the codes.
//  - Mouse: readMouseState copies the pointer position (screen pixels,
//    confined to setMouseRanges, bounds inclusive) and the button bit mask
//    (bit 0 left, 1 right, 2 middle) into mouseX, mouseY, mouseButtons.
//    A press that began and ended since the last read (a tap) is not lost:
//    the next read gives it, its buttons held where it began, and the read
//    after that the real state again.  mousePressX, mousePressY are where
//    the press that mouseButtons shows began (-1, -1 before any press), so
//    that a control acts only for a press begun on it.
//    The pointer is shown exactly while its visibility counter is 0:
//    resetMouse sets it to -1, showPointer adds 1 unless it is 0,
//    hidePointer subtracts 1.
//  - Presentation and input pacing are the backend's (backend.h): key
//    waiting, read key, mouse reads and pauses are the points where the
//    screen is presented and input is taken in.
#pragma once

#include <cstdint>

// ---- graphics ----
void setVideoMode(int mode);   // 18, 16 or -1
int videoWidth();              // pixel width of the mode (0 in text mode)
int videoHeight();             // pixel height of the mode
void setColour(int colour);    // outside 0..15 selects 15
void moveTo(int x, int y);
void lineTo(int x, int y);   // both ends drawn; moves the position
void rectangleOutline(int x1, int y1, int x2, int y2);
void floodFill(int x, int y, int boundary);   // nothing if the seed has the boundary colour
void setPixel(int x, int y);
void setPixelRow(int x, int y, int count);   // as count setPixel calls from (x, y) rightwards
void setViewOrigin(int screenX, int screenY);
struct ViewPoint {
    int x, y;
};
ViewPoint screenToView(int screenX, int screenY);
// A rectangle of pixels by its corners, which belong to it: columns left to
// right and rows top to bottom, both ends included (what rectangleOutline
// draws around).  The editions' buttons and regions act strictly inside it.
struct Box {
    int left, top, right, bottom;
};
constexpr int boxWidth(const Box& b) { return b.right - b.left + 1; }
constexpr int boxHeight(const Box& b) { return b.bottom - b.top + 1; }
constexpr bool inBox(const Box& b, int x, int y) { return b.left <= x && x <= b.right && b.top <= y && y <= b.bottom; }
constexpr bool strictlyInBox(const Box& b, int x, int y)
{
    return b.left < x && x < b.right && b.top < y && y < b.bottom;
}
long imageSize(int x1, int y1, int x2, int y2);                // ceil(w/8)*4*h + 4, corners included
void getImage(int x1, int y1, int x2, int y2, void* buffer);   // nothing stored if a corner is off screen
enum PutAction { putOverwrite = 3, putXor = 4 };
void putImage(int x, int y, const void* buffer, int action);   // nothing unless the whole image fits
void clearScreen();                                            // page 0 all colour 0, text position (1, 1)
void showPage(int page);                                       // a page the mode lacks: nothing

// ---- text ----
void setTextPosition(int row, int column);
void outText(const char* text);   // in the text colour, 15
// Console output in the console's own colour; "\r" and "\n" move the text
// position as on a terminal.  Outside graphics mode it goes to stdout.
void consoleWrite(const char* text, int length);
// One character of code page 437 (no control meaning) at the text position
// in the console's colours swapped: its whole cell colour 7, the glyph's
// pixels colour 0; it advances and wraps as console output.  Outside
// graphics mode the character goes to stdout as it is.
void consoleWriteInverted(char c);
// One character as console output with an underline across its cell's
// lowest rows but one: the insertion point of a line.
void consoleWriteCaret(char c);
// The error console: standard error, which on the graphics screen lands at
// the text position like console output.
void errorConsoleWrite(const char* text);
bool graphicsActive();

// ---- keyboard ----
bool keyWaiting();
int readKey();   // waits; 0..255

// ---- mouse and pause ----
extern int16_t mouseX, mouseY, mouseButtons;
extern int16_t mousePressX, mousePressY;   // where the press shown began
int resetMouse();                          // -1: a mouse is present
void showPointer();
void hidePointer();
void readMouseState();
void movePointer(int x, int y);
void setMouseRanges(int minX, int minY, int maxX, int maxY);
void shortPause();   // 262,144 microseconds, screen presented first
// The wheel: the notches rolled since the last call, away from the user
// positive, toward negative, at most wheelNotchLimit either way; clears
// them.  Apart from the keys: the wheel never queues one.
constexpr int wheelNotchLimit = 32;
int takeWheelNotches();
// Forgets the mouse input no read has taken: taps already over and the
// wheel's notches; a press still under way stays for the next read.  For
// input given while the program was not looking (the formula line).
void discardMouseInput();
// A held button at a human pace: true when readMouseState has seen a press
// that no call has taken yet, and then, while a button stays held, once
// intervalMs have passed since the last true.  Call once per poll pass.
bool heldButtonRepeat(int intervalMs);
// The backend's clock in milliseconds: real time in the window, one per
// input point (and a pause's length) in the headless backend.
long long clockMilliseconds();

// ---- stop requests ----
// Ends the program at once if the user asked it to stop (window closed,
// SIGINT, SIGTERM), presenting nothing and taking no input step: for long
// work with no input point, such as reading a picture file.
void checkStopRequest();
