// window.h - the SDL2 window backend (library device_window).
//
// Contract:
//  - useWindowBackend() makes the graphics modes open a real window titled
//    programName(): the shown page at the largest integer scale of 640x480
//    that fits the desktop, letterboxed when resized, the 640x350 mode shown
//    at 4:3.  The mouse reads the screen pixel drawn under the pointer.  No
//    display: "<program>: cannot open the graphics screen: <reason>" on
//    stderr and exit status 3.
//  - Closing the window, SIGINT or SIGTERM ends the program with status 0 at
//    the next input point.  Alt+Enter toggles full screen; Print Screen
//    saves the shown screen as a PNG in the current folder.  Neither reaches
//    the program.
//  - The translate functions below are the whole mapping from host input to
//    key codes and button bits; they take SDL's values as plain integers.
#pragma once

#include <cstdint>

void useWindowBackend();

struct KeyTranslation {
    enum Action { none, keys, toggleFullScreen, saveScreen } action;
    int count;                // keys: 1 or 2 codes
    int codes[2];
};

// A key press (SDL_Keycode, SDL_Keymod) as the codes of keycodes.h: Enter,
// Esc, Backspace, Tab, Ctrl+letter 1..26, keypad + and -, extended keys
// keyExtended then the scan code.  Printable keys give none: they come as
// text.
KeyTranslation translateKey(int32_t keycode, uint16_t mods);

// Text input (UTF-8): one code per character, ASCII as itself, others
// their code page 437 code or else 128 + low 7 bits.  Returns the count.
int translateText(const char* utf8, int* codes, int maxCodes);

// SDL's button state mask to ours: bit 0 left, 1 right, 2 middle.
int translateButtons(uint32_t sdlButtons);

// Frames presented so far by the window (measurements).
long windowPresents();
