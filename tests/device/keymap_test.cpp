// Host input to key codes and button bits.
#include "window.h"

#include <SDL_keycode.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens a translation into one vector, so a single EXPECT_EQ checks both the action and the
// codes. An action other than keys becomes a single negated number, which is why the tables below
// write rows such as {-KeyTranslation::none}. No code expected in these tables is negative, so a
// nonzero action cannot pass for a key.
std::vector<int> codesOf(const KeyTranslation& t)
{
    // The codes and count are not looked at for such an action, so these tests say nothing about
    // their contents.
    if (t.action != KeyTranslation::keys) return {-t.action};
    // Only the first count entries are taken: an arrow up with count 2 gives {0, 72}.
    return std::vector<int>(t.codes, t.codes + t.count);
}

// A key by its scancode; keycode only where the layout's letter matters.
std::vector<int> codesOf(SDL_Scancode key, uint16_t mods = KMOD_NONE, int32_t keycode = SDLK_UNKNOWN)
{
    // The order differs from the helper's own parameters: translateSdlKey takes the keycode before
    // the modifiers. Both are integers, so swapping them would still compile.
    return codesOf(translateSdlKey(key, keycode, mods));
}

// The PC values themselves, not keycodes.h's names: a wrong name shows here.
TEST(Keymap, HostKeysGiveThePcCodes)
{
    struct Case {
        SDL_Scancode key;
        uint16_t mods;
        std::vector<int> codes;
    };
    // These rows leave the keycode at SDLK_UNKNOWN, so each result must come from the scancode and
    // modifiers alone. A pair is a 0 followed by a scan code. Keypad 8 shows the role of Num Lock:
    // without KMOD_NUM it is the arrow {0, 72}, with it no key code at all.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_NONE, {13}},
        {SDL_SCANCODE_KP_ENTER, KMOD_NUM, {13}},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, {27}},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, {8}},
        {SDL_SCANCODE_TAB, KMOD_NONE, {9}},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, {0, 15}},
        {SDL_SCANCODE_UP, KMOD_NONE, {0, 72}},
        {SDL_SCANCODE_LEFT, KMOD_NONE, {0, 75}},
        {SDL_SCANCODE_RIGHT, KMOD_NONE, {0, 77}},
        {SDL_SCANCODE_DOWN, KMOD_NONE, {0, 80}},
        {SDL_SCANCODE_F1, KMOD_NONE, {0, 59}},
        {SDL_SCANCODE_F10, KMOD_NONE, {0, 68}},
        {SDL_SCANCODE_F11, KMOD_NONE, {0, 133}},
        {SDL_SCANCODE_F12, KMOD_NONE, {0, 134}},
        {SDL_SCANCODE_HOME, KMOD_NONE, {0, 71}},
        {SDL_SCANCODE_END, KMOD_NONE, {0, 79}},
        {SDL_SCANCODE_PAGEUP, KMOD_NONE, {0, 73}},
        {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {0, 81}},
        {SDL_SCANCODE_INSERT, KMOD_NONE, {0, 82}},
        {SDL_SCANCODE_DELETE, KMOD_NONE, {0, 83}},
        {SDL_SCANCODE_KP_PLUS, KMOD_NUM, {43}},
        {SDL_SCANCODE_KP_MINUS, KMOD_NONE, {45}},
        {SDL_SCANCODE_KP_8, KMOD_NONE, {0, 72}},
        {SDL_SCANCODE_KP_3, KMOD_NONE, {0, 81}},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {0, 83}},
        {SDL_SCANCODE_KP_8, KMOD_NUM, {-KeyTranslation::none}},   // a digit: comes as text
        // Printable keys come as text, shifted or not.
        {SDL_SCANCODE_A, KMOD_NONE, {-KeyTranslation::none}},
        {SDL_SCANCODE_EQUALS, KMOD_SHIFT, {-KeyTranslation::none}},
        // Handled by the window, never seen by the program.
        {SDL_SCANCODE_RETURN, KMOD_LALT, {-KeyTranslation::toggleFullScreen}},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, {-KeyTranslation::saveScreen}},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {-KeyTranslation::none}},
        // Ctrl+F5 saves the screen as Print Screen does, with either Ctrl
        // and whatever else is held; F5 without Ctrl and Ctrl+F4 are keys.
        {SDL_SCANCODE_F5, KMOD_LCTRL, {-KeyTranslation::saveScreen}},
        {SDL_SCANCODE_F5, KMOD_RCTRL | KMOD_LSHIFT | KMOD_NUM, {-KeyTranslation::saveScreen}},
        {SDL_SCANCODE_F5, KMOD_NONE, {0, 63}},
        {SDL_SCANCODE_F5, KMOD_LALT | KMOD_LSHIFT, {0, 63}},
        {SDL_SCANCODE_F4, KMOD_LCTRL, {0, 62}},
        {SDL_SCANCODE_F6, KMOD_LCTRL, {0, 64}},
    };
    for (const Case& c : cases) EXPECT_EQ(codesOf(c.key, c.mods), c.codes) << c.key;
    // Ctrl+letter follows the layout's letter, not the key's place.
    EXPECT_EQ(codesOf(SDL_SCANCODE_C, KMOD_LCTRL, SDLK_c), (std::vector<int>{3}));
    // The key in the Y place carries z on this layout. Z is the 26th letter, so 26 is expected;
    // going by the place would give 25.
    EXPECT_EQ(codesOf(SDL_SCANCODE_Y, KMOD_RCTRL, SDLK_z), (std::vector<int>{26}));
    // Ctrl together with Alt acts as AltGr, so the control code 3 of the row for plain Ctrl+C must
    // not appear.
    EXPECT_EQ(codesOf(SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT, SDLK_c), (std::vector<int>{-KeyTranslation::none}));
}

// The browser finds its keys by KeyboardEvent.code: each name must stand
// for the same key as the usage beside it, which SDL numbers.
TEST(Keymap, BrowserNamesAndSdlScancodesAreTheSameKeys)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
    };
    const Case cases[] = {
        {"Enter", SDL_SCANCODE_RETURN},
        {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
        {"Escape", SDL_SCANCODE_ESCAPE},
        {"Backspace", SDL_SCANCODE_BACKSPACE},
        {"Tab", SDL_SCANCODE_TAB},
        {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
        {"ArrowUp", SDL_SCANCODE_UP},
        {"ArrowDown", SDL_SCANCODE_DOWN},
        {"ArrowLeft", SDL_SCANCODE_LEFT},
        {"ArrowRight", SDL_SCANCODE_RIGHT},
        {"Home", SDL_SCANCODE_HOME},
        {"End", SDL_SCANCODE_END},
        {"PageUp", SDL_SCANCODE_PAGEUP},
        {"PageDown", SDL_SCANCODE_PAGEDOWN},
        {"Insert", SDL_SCANCODE_INSERT},
        {"Delete", SDL_SCANCODE_DELETE},
        {"F1", SDL_SCANCODE_F1},
        {"F10", SDL_SCANCODE_F10},
        {"F12", SDL_SCANCODE_F12},
        {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
        {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
        {"Numpad1", SDL_SCANCODE_KP_1},
        {"Numpad5", SDL_SCANCODE_KP_5},
        {"Numpad8", SDL_SCANCODE_KP_8},
        {"Numpad0", SDL_SCANCODE_KP_0},
        {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    };
    for (const Case& c : cases) {
        const HostKey* byName = hostKeyByName(c.name);
        // Wrapping the name in std::string compares the text; a bare == would compare two
        // pointers.
        if (std::string(c.name) == "Numpad5") {   // no second meaning: not in the table
            EXPECT_EQ(byName, nullptr);
            EXPECT_EQ(hostKeyByUsage(c.scancode), nullptr);
            // Skips the checks below, which require an entry in the table.
            continue;
        }
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(byName, nullptr) << c.name;
        EXPECT_EQ(byName->usage, int(c.scancode)) << c.name;
        // Compares addresses: both lookups must arrive at the same table entry, not just at equal
        // ones.
        EXPECT_EQ(hostKeyByUsage(c.scancode), byName) << c.name;
    }
    // A printable key has no entry, and a null name is answered with null as well.
    EXPECT_EQ(hostKeyByName("KeyA"), nullptr);
    EXPECT_EQ(hostKeyByName(nullptr), nullptr);
    EXPECT_EQ(codesOf(translateKey(hostKeyByName("ArrowLeft"), 0, 0)), (std::vector<int>{0, 75}));
    // With no host key, the character and modifiers decide: q is the 17th letter, so Ctrl+Q gives
    // 17.
    EXPECT_EQ(codesOf(translateKey(nullptr, 'q', keyCtrl)), (std::vector<int>{17}));
}

// Unlike the SDL table, printable keys give their character here, since the browser delivers it in
// the key event itself.
TEST(Keymap, BrowserKeysGiveTheSameCodes)
{
    // The code names the key's place and key what the layout makes of it. Numpad8 needs both: "8"
    // gives the digit, "ArrowUp" gives {0, 72}, with the same modifiers.
    struct Case {
        const char* code;
        const char* key;
        int mods;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"Enter", "Enter", 0, {13}},
        {"Escape", "Escape", 0, {27}},
        {"Backspace", "Backspace", 0, {8}},
        {"Tab", "Tab", keyShift, {0, 15}},
        {"ArrowUp", "ArrowUp", 0, {0, 72}},
        {"F5", "F5", 0, {0, 63}},
        {"KeyA", "a", 0, {'a'}},
        {"KeyA", "A", keyShift, {'A'}},
        {"Equal", "+", keyShift, {'+'}},
        {"Minus", "-", 0, {'-'}},
        {"Digit2", "@", keyCtrl | keyAlt, {'@'}},   // AltGr
        {"KeyC", "c", keyCtrl, {3}},
        {"KeyQ", "a", keyCtrl, {1}},   // the layout's letter
        {"KeyX", "x", keyAlt, {-KeyTranslation::none}},
        {"Digit1", "1", keyCtrl, {-KeyTranslation::none}},
        {"NumpadAdd", "+", 0, {'+'}},
        {"NumpadSubtract", "-", 0, {'-'}},
        {"Numpad8", "8", 0, {'8'}},
        {"Numpad8", "ArrowUp", 0, {0, 72}},   // Num Lock on, off
        {"NumpadDecimal", ".", 0, {'.'}},
        {"NumpadDecimal", "Delete", 0, {0, 83}},
        {"Quote", "\xC3\xA4", 0, {0x84}},   // a with diaeresis
        {"ShiftLeft", "Shift", keyShift, {-KeyTranslation::none}},
        {"", "Dead", 0, {-KeyTranslation::none}},
        {"Enter", "Enter", keyAlt, {-KeyTranslation::toggleFullScreen}},
        {"PrintScreen", "PrintScreen", 0, {-KeyTranslation::saveScreen}},
        // Ctrl+F5 stays the browser's reload: neither a screenshot nor a key.
        {"F5", "F5", keyCtrl, {-KeyTranslation::none}},
        {"F5", "F5", keyCtrl | keyShift, {-KeyTranslation::none}},
        {"F4", "F4", keyCtrl, {0, 62}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesOf(translateBrowserKey(c.code, c.key, c.mods)), c.codes) << c.code << " " << c.key;
}

TEST(Keymap, TextGivesOneByteCodePerCharacter)
{
    struct Case {
        const char* utf8;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"+", {'+'}},
        {"Az~", {'A', 'z', '~'}},
        {"\xC3\xBC", {0x81}},                  // u with diaeresis: code page 437
        {"\xD0\xB6", {128 + (0x436 & 127)}},   // Cyrillic zhe: not in 437
        {"\xE2\x82\xAC", {128 + (0x20AC & 127)}},
        {"\xF0\x9F\x98\x80", {128 + (0x1F600 & 127)}},
        // the signs of printed formulas, as the formula line spells them
        {"x\xC2\xB2", {'x', '^', '2'}},
        {"\xC2\xB3", {'^', '3'}},
        {"2\xCF\x80x", {'2', 'p', 'i', 'x'}},
        {"\xC3\x97\xC2\xB7\xC3\xB7\xE2\x88\x92", {'*', '*', '/', '-'}},
    };
    for (const Case& c : cases) {
        int codes[8];
        const int n = translateText(c.utf8, codes, 8);
        EXPECT_EQ(std::vector<int>(codes, codes + n), c.codes) << c.utf8;
        for (int i = 0; i < n; ++i) EXPECT_TRUE(codes[i] >= 0 && codes[i] <= 255);
    }
    int two[2];
    EXPECT_EQ(translateText("abc", two, 2), 2);
    int three[3];
    EXPECT_EQ(translateText("xy\xC2\xB2", three, 3), 2);   // a character's codes both or neither
}

// Ctrl+V and Shift+Insert paste in the window; the page leaves them to the
// browser, whose paste event brings the text.
TEST(Keymap, CtrlVAndShiftInsertPaste)
{
    const std::vector<int> paste = {-KeyTranslation::paste};
    EXPECT_EQ(codesOf(SDL_SCANCODE_V, KMOD_LCTRL, SDLK_v), paste);
    EXPECT_EQ(codesOf(SDL_SCANCODE_INSERT, KMOD_LSHIFT), paste);
    EXPECT_EQ(codesOf(SDL_SCANCODE_INSERT), (std::vector<int>{0, 82}));
    EXPECT_EQ(codesOf(SDL_SCANCODE_B, KMOD_LCTRL, SDLK_b), (std::vector<int>{2}));
    EXPECT_EQ(translateBrowserKey("KeyV", "v", keyCtrl).action, KeyTranslation::none);
    EXPECT_EQ(translateBrowserKey("Insert", "Insert", keyShift).action, KeyTranslation::none);
}

// SDL's own masks are left 1, middle 2 and right 4, so the middle and right bits have to change
// places.
TEST(Keymap, ButtonsAreLeftRightMiddle)
{
    EXPECT_EQ(translateButtons(0), 0);
    EXPECT_EQ(translateButtons(SDL_BUTTON_LMASK), 1);
    EXPECT_EQ(translateButtons(SDL_BUTTON_RMASK), 2);
    EXPECT_EQ(translateButtons(SDL_BUTTON_MMASK), 4);
    // The side button drops out: left 1 plus middle 4 is 5, where the raw SDL mask would be 11.
    EXPECT_EQ(translateButtons(SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_X1MASK), 5);
}

}   // namespace
