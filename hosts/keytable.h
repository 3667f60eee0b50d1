// keytable.h - the one table from host keys to the programs' key codes,
// used by the SDL window and the browser page alike.
//
// Contract:
//  - A host key is named by its USB HID usage (keyboard page), which is what
//    SDL's scancodes number and what the browser's KeyboardEvent.code names
//    stand for; the table holds both.  Only keys that give a code or a
//    backend action are in it: printable keys come as text.
//  - translateKey gives the codes of keycodes.h: Enter, Esc, Backspace, Tab
//    (Shift+Tab extended), Ctrl+letter 1..26, keypad + and -, extended keys
//    keyExtended then the scan code (keypad digits only with Num Lock off,
//    else they are text); Alt+Enter, Print Screen and Ctrl+F5 are the
//    backend's own actions (Ctrl+F5 saves the screen as Print Screen does,
//    for desktops that keep Print Screen for their own screenshots).
//  - translateBrowserKey leaves Ctrl+F5 to the browser (a reload): no
//    action, no key.
//  - Ctrl+V and Shift+Insert are paste: the backend types the clipboard's
//    text (translateBrowserKey leaves them to the browser's own paste).
//  - translateText turns UTF-8 text into codes, each character by
//    characterCodes: the textbook's signs as the formula line spells them
//    (² ³ as ^2 ^3, π as pi, × · as *, ÷ as /, − as -), ASCII as itself,
//    others their code page 437 code or else 128 + low 7 bits.
#pragma once

#include <cstdint>

// extendedOrShot: an extended key that with Ctrl saves the screen (F5).
enum class KeyKind : uint8_t { code, extended, extendedOrShot, keypad, enter, tab, printScreen };

struct HostKey {
    int usage;          // USB HID usage, = SDL_Scancode
    const char* name;   // KeyboardEvent.code
    KeyKind kind;
    int value;   // code, or scan code of an extended key
};

enum KeyModifier { keyShift = 1, keyCtrl = 2, keyAlt = 4, keyNumLock = 8 };

struct KeyTranslation {
    enum Action { none, keys, toggleFullScreen, saveScreen, paste } action;
    int count;   // keys: 1 or 2 codes
    int codes[2];
};

// The table's row for a usage or a KeyboardEvent.code name; null if none.
const HostKey* hostKeyByUsage(int usage);
const HostKey* hostKeyByName(const char* name);

// A key press: key from the table (null: not in it), letter the layout's
// letter 'a'..'z' on the key (else 0), mods KeyModifier bits.
KeyTranslation translateKey(const HostKey* key, int letter, int mods);

// Text input (UTF-8) to codes; returns the count, at most maxCodes (a
// character's two codes both or neither).
int translateText(const char* utf8, int* codes, int maxCodes);
// One character of text, a Unicode code point, to its code.
int characterCode(unsigned codePoint);
// One character of text to the codes the formula line takes for it: 1 or 2.
int characterCodes(unsigned codePoint, int codes[2]);

// A browser key press: KeyboardEvent.code and .key, mods the Shift, Ctrl
// and Alt bits.  Through the table, else a one-character key as text (not
// with Ctrl or Alt alone: AltGr is both).  A one-character key on the
// keypad means Num Lock is on.
KeyTranslation translateBrowserKey(const char* code, const char* key, int mods);
