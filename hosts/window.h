// window.h - the SDL2 window backend (library hosts).
//
// Contract:
//  - useWindowBackend() makes the graphics modes open a real window titled
//    programName(): the shown page at the largest integer scale of 640x480
//    that fits the desktop, letterboxed when resized, the 640x350 mode shown
//    at 4:3, through the window's surface (no renderer, no OpenGL).  The
//    mouse reads the screen pixel drawn under the pointer.  No display, or
//    no window surface: "<program>: cannot open the graphics screen:
//    <reason>" on stderr and exit status 3.
//  - Closing the window ends the program with status 0 at the next input
//    point; SIGINT or SIGTERM there too, the window closed first, by the
//    signal's default action (the shell sees 130 or 143).  Alt+Enter toggles full screen (with no window
//    manager to grant it, the window covers the display); Print Screen, or
//    Ctrl+F5 where the desktop keeps Print Screen for itself, saves the
//    shown screen as a PNG in the current folder.  None of them reaches the
//    program.
//  - Keys go through the shared key table (keytable.h); the functions
//    below take SDL's values as plain integers.
//  - setWindowIcons, called before the window opens, gives it the
//    program's own icon: the largest size through SDL; where the window is
//    X11's, every size in _NET_WM_ICON, so that a desktop takes the one
//    drawn for its size rather than a scaled one.
#pragma once

#include "keytable.h"

#include <cstddef>
#include <cstdint>

void useWindowBackend();

// One size of an icon: size x size colour indices 0..15 of the screen's
// palette, row by row from the top-left corner.
struct WindowIcon {
    int size;
    const uint8_t* pixels;
};

// The sizes of the program's icon, kept (not copied) for every window
// opened after the call; none: the desktop's own.
void setWindowIcons(const WindowIcon* icons, int count);

// Sets _NET_WM_ICON when SDL draws through X11 (the SDL_Window as void*):
// `count` cardinals, each size's width, height and ARGB pixels in turn.
void setX11WindowIcon(void* sdlWindow, const uint32_t* cardinals, size_t count);

// A key press (SDL_Scancode, SDL_Keycode, SDL_Keymod) through the shared
// key table (keytable.h); the keycode gives only the layout's letter.
KeyTranslation translateSdlKey(int scancode, int32_t keycode, uint16_t mods);

// False when SDL draws through X11 and no window manager runs there (the
// SDL_Window given as void*, so that X11's names stay in window_x11.cpp).
bool windowManagerRuns(void* sdlWindow);

// Where SDL draws through X11 (the SDL_Window as void*): the connection's
// descriptor, to wait on (else -1); the pointer's place in the window,
// asked of the server (false when it is outside the window).
int x11ConnectionFd(void* sdlWindow);
bool x11PointerInWindow(void* sdlWindow, int& x, int& y);

// The window's pixels in memory the X server shares (MIT-SHM), where SDL
// draws through X11 on a display of 32-bit pixels: a put is sent without
// waiting for the server, which reads the image in place.
struct X11Image {
    uint32_t* pixels = nullptr;   // rows of pitch bytes
    int width = 0, height = 0, pitch = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    void* state = nullptr;   // window_x11.cpp's; null: no image
};

// An image of width x height for the window (the SDL_Window as void*),
// replacing the one given; false (and none) where the display is not X11,
// is remote, lacks MIT-SHM or has other than 32-bit pixels.
bool x11OpenImage(void* sdlWindow, int width, int height, X11Image& image);
void x11CloseImage(X11Image& image);
// Before the image is written: waits until the server has read what was
// put (at once when the connection has told of it since); true when the
// wait read from the connection, which may have queued events.
bool x11AwaitImage(X11Image& image);
// Puts the rectangles of the image at the same places in the window; true
// when sending them read events from the connection, which then wait in
// Xlib's queue.
bool x11PutImage(X11Image& image, const struct SDL_Rect* rects, int count);

// Before the window is made, where SDL draws through X11: on a display
// whose default depth SDL's window surface cannot take (30-bit deep
// colour), a 24-bit TrueColor visual for the window; false with a reason
// when the display has none (8 bits).
bool chooseX11Visual(char* reason, int reasonSize);

// SDL's button state mask to ours: bit 0 left, 1 right, 2 middle.
int translateButtons(uint32_t sdlButtons);

// Frames presented so far by the window (measurements).
long windowPresents();
// Window pixels sent to the display by those presents: only what changed,
// all of the window after an expose or a change of size.  With
// FUNCPLOT_PRESENT_STATS in the environment each present also says on
// stderr what it sent.
long long windowPixelsSent();
