// window.h - the SDL2 window backend (library device_window).
//
// Contract:
//  - useWindowBackend() makes the graphics modes open a real window titled
//    programName(): the shown page at the largest integer scale of 640x480
//    that fits the desktop, letterboxed when resized, the 640x350 mode shown
//    at 4:3, through the window's surface (no renderer, no OpenGL).  The
//    mouse reads the screen pixel drawn under the pointer.  No display, or
//    no window surface: "<program>: cannot open the graphics screen:
//    <reason>" on stderr and exit status 3.
//  - Closing the window, SIGINT or SIGTERM ends the program with status 0 at
//    the next input point.  Alt+Enter toggles full screen (with no window
//    manager to grant it, the window covers the display); Print Screen
//    saves the shown screen as a PNG in the current folder.  Neither reaches
//    the program.
//  - Keys go through the shared key table (keytable.h); the functions
//    below take SDL's values as plain integers.
#pragma once

#include "keytable.h"

#include <cstdint>

void useWindowBackend();

// A key press (SDL_Scancode, SDL_Keycode, SDL_Keymod) through the shared
// key table (keytable.h); the keycode gives only the layout's letter.
KeyTranslation translateSdlKey(int scancode, int32_t keycode, uint16_t mods);

// False when SDL draws through X11 and no window manager runs there (the
// SDL_Window given as void*, so that X11's names stay in window_x11.cpp).
bool windowManagerRuns(void* sdlWindow);

// SDL's button state mask to ours: bit 0 left, 1 right, 2 middle.
int translateButtons(uint32_t sdlButtons);

// Frames presented so far by the window (measurements).
long windowPresents();
// Window pixels sent to the display by those presents: only what changed,
// all of the window after an expose or a change of size.  With
// FUNCPLOT_PRESENT_STATS in the environment each present also says on
// stderr what it sent.
long long windowPixelsSent();
