// keytable.cpp - host keys to key codes: the table and its rules.
#include "keytable.h"
#include "cp437.h"
#include "keycodes.h"

#include <cstring>

namespace {

using K = KeyKind;

constexpr HostKey hostKeys[] = {
    {40, "Enter", K::enter, keyEnter},
    {88, "NumpadEnter", K::enter, keyEnter},
    {41, "Escape", K::code, keyEscape},
    {42, "Backspace", K::code, keyBackspace},
    {43, "Tab", K::tab, keyTab},
    {70, "PrintScreen", K::printScreen, 0},
    {82, "ArrowUp", K::extended, scanUp},
    {81, "ArrowDown", K::extended, scanDown},
    {80, "ArrowLeft", K::extended, scanLeft},
    {79, "ArrowRight", K::extended, scanRight},
    {74, "Home", K::extended, scanHome},
    {77, "End", K::extended, scanEnd},
    {75, "PageUp", K::extended, scanPageUp},
    {78, "PageDown", K::extended, scanPageDown},
    {73, "Insert", K::extended, scanInsert},
    {76, "Delete", K::extended, scanDelete},
    {58, "F1", K::extended, scanF1 + 0},
    {59, "F2", K::extended, scanF1 + 1},
    {60, "F3", K::extended, scanF1 + 2},
    {61, "F4", K::extended, scanF1 + 3},
    {62, "F5", K::extendedOrShot, scanF1 + 4},   // Ctrl+F5: DOSBox's screenshot key
    {63, "F6", K::extended, scanF1 + 5},
    {64, "F7", K::extended, scanF1 + 6},
    {65, "F8", K::extended, scanF1 + 7},
    {66, "F9", K::extended, scanF1 + 8},
    {67, "F10", K::extended, scanF1 + 9},
    {68, "F11", K::extended, scanF11},
    {69, "F12", K::extended, scanF12},
    {87, "NumpadAdd", K::code, keyPlus},
    {86, "NumpadSubtract", K::code, keyMinus},
    // The keypad's second meaning, as on a PC with Num Lock off.
    {96, "Numpad8", K::keypad, scanUp},
    {90, "Numpad2", K::keypad, scanDown},
    {92, "Numpad4", K::keypad, scanLeft},
    {94, "Numpad6", K::keypad, scanRight},
    {95, "Numpad7", K::keypad, scanHome},
    {89, "Numpad1", K::keypad, scanEnd},
    {97, "Numpad9", K::keypad, scanPageUp},
    {91, "Numpad3", K::keypad, scanPageDown},
    {98, "Numpad0", K::keypad, scanInsert},
    {99, "NumpadDecimal", K::keypad, scanDelete},
};

}   // namespace

const HostKey* hostKeyByUsage(int usage)
{
    for (const HostKey& k : hostKeys)
        if (k.usage == usage) return &k;
    return nullptr;
}

const HostKey* hostKeyByName(const char* name)
{
    for (const HostKey& k : hostKeys)
        if (name && std::strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

KeyTranslation translateKey(const HostKey* key, int letter, int mods)
{
    auto one = [](int c) { return KeyTranslation{KeyTranslation::keys, 1, {c, 0}}; };
    auto ext = [](int scan) { return KeyTranslation{KeyTranslation::keys, 2, {keyExtended, scan}}; };
    const bool alt = mods & keyAlt, ctrl = mods & keyCtrl, shift = mods & keyShift;
    if (key && key->kind == K::extended && key->value == scanInsert && shift && !ctrl && !alt)
        return {KeyTranslation::paste, 0, {0, 0}};
    if (!key && ctrl && !alt && letter == 'v') return {KeyTranslation::paste, 0, {0, 0}};
    if (key) {
        switch (key->kind) {
        case K::code: return one(key->value);
        case K::extended: return ext(key->value);
        case K::extendedOrShot: return ctrl ? KeyTranslation{KeyTranslation::saveScreen, 0, {0, 0}} : ext(key->value);
        case K::keypad:
            if (!(mods & keyNumLock)) return ext(key->value);
            break;
        case K::enter: return alt ? KeyTranslation{KeyTranslation::toggleFullScreen, 0, {0, 0}} : one(key->value);
        case K::tab: return shift ? ext(scanShiftTab) : one(key->value);
        case K::printScreen: return {KeyTranslation::saveScreen, 0, {0, 0}};
        }
    }
    if (ctrl && !alt && letter >= 'a' && letter <= 'z') return one(letter - 'a' + 1);
    return {KeyTranslation::none, 0, {0, 0}};
}

int characterCode(unsigned codePoint)
{
    if (codePoint < 0x80) return int(codePoint);
    int code = 128 + int(codePoint & 127);
    for (int c = 128; c < 256; ++c)
        if (cp437Unicode[c] == codePoint) code = c;
    return code;
}

namespace {

// The signs of printed formulas, spelled as the formula line takes them.
struct Spelling {
    unsigned codePoint;
    char text[3];
};
constexpr Spelling spellings[] = {
    {0x00B2, "^2"}, {0x00B3, "^3"}, {0x03C0, "pi"}, {0x00D7, "*"}, {0x00B7, "*"}, {0x00F7, "/"}, {0x2212, "-"},
};

}   // namespace

int characterCodes(unsigned codePoint, int codes[2])
{
    for (const Spelling& s : spellings) {
        if (s.codePoint != codePoint) continue;
        codes[0] = s.text[0];
        if (s.text[1] == '\0') return 1;
        codes[1] = s.text[1];
        return 2;
    }
    codes[0] = characterCode(codePoint);
    return 1;
}

int translateText(const char* utf8, int* codes, int maxCodes)
{
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (p && *p && n < maxCodes) {
        unsigned cp = *p++;
        int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (cp >= 0x80) cp &= 0x3Fu >> more;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) cp = cp << 6 | (*p++ & 0x3F);
        int two[2];
        const int k = characterCodes(cp, two);
        if (n + k > maxCodes) break;
        for (int i = 0; i < k; ++i) codes[n++] = two[i];
    }
    return n;
}

namespace {

// True if text is exactly one UTF-8 character.
bool oneCharacter(const char* text)
{
    if (!text || !*text) return false;
    const unsigned char first = static_cast<unsigned char>(*text);
    const int length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    for (int i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    return length > 0 && text[length] == 0;
}

}   // namespace

KeyTranslation translateBrowserKey(const char* code, const char* key, int mods)
{
    const HostKey* host = hostKeyByName(code);
    if (host && host->kind == K::extendedOrShot && (mods & keyCtrl)) return {KeyTranslation::none, 0, {0, 0}};
    const bool single = oneCharacter(key);
    int letter = single ? key[0] | 0x20 : 0;
    if (letter < 'a' || letter > 'z') letter = 0;
    const KeyTranslation t = translateKey(host, letter, mods | (single ? keyNumLock : 0));
    if (t.action == KeyTranslation::paste) return {KeyTranslation::none, 0, {0, 0}};   // the browser's paste event
    if (t.action != KeyTranslation::none || !single) return t;
    const bool ctrl = mods & keyCtrl, alt = mods & keyAlt;
    if (ctrl != alt) return t;
    KeyTranslation text{KeyTranslation::keys, 0, {0, 0}};
    text.count = translateText(key, text.codes, 2);
    return text;
}
