// Host input to key codes and button bits.
#include "window.h"

#include <SDL_keycode.h>
#include <SDL_mouse.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> codesOf(int32_t key, uint16_t mods = KMOD_NONE)
{
    const KeyTranslation t = translateKey(key, mods);
    if (t.action != KeyTranslation::keys) return {-t.action};
    return std::vector<int>(t.codes, t.codes + t.count);
}

// The PC values themselves, not keycodes.h's names: a wrong name shows here.
TEST(Keymap, HostKeysGiveThePcCodes)
{
    struct Case { int32_t key; uint16_t mods; std::vector<int> codes; };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, {13}}, {SDLK_KP_ENTER, KMOD_NUM, {13}}, {SDLK_ESCAPE, KMOD_NONE, {27}},
        {SDLK_BACKSPACE, KMOD_NONE, {8}}, {SDLK_TAB, KMOD_NONE, {9}}, {SDLK_TAB, KMOD_LSHIFT, {0, 15}},
        {SDLK_UP, KMOD_NONE, {0, 72}}, {SDLK_LEFT, KMOD_NONE, {0, 75}}, {SDLK_RIGHT, KMOD_NONE, {0, 77}},
        {SDLK_DOWN, KMOD_NONE, {0, 80}}, {SDLK_F1, KMOD_NONE, {0, 59}}, {SDLK_F10, KMOD_NONE, {0, 68}},
        {SDLK_HOME, KMOD_NONE, {0, 71}}, {SDLK_END, KMOD_NONE, {0, 79}}, {SDLK_PAGEUP, KMOD_NONE, {0, 73}},
        {SDLK_PAGEDOWN, KMOD_NONE, {0, 81}}, {SDLK_INSERT, KMOD_NONE, {0, 82}}, {SDLK_DELETE, KMOD_NONE, {0, 83}},
        {SDLK_KP_PLUS, KMOD_NUM, {43}}, {SDLK_KP_MINUS, KMOD_NONE, {45}},
        {SDLK_KP_8, KMOD_NONE, {0, 72}}, {SDLK_KP_3, KMOD_NONE, {0, 81}},
        {SDLK_KP_8, KMOD_NUM, {-KeyTranslation::none}},   // a digit: comes as text
        {SDLK_c, KMOD_LCTRL, {3}},
        // Printable keys come as text, shifted or not.
        {SDLK_a, KMOD_NONE, {-KeyTranslation::none}}, {SDLK_EQUALS, KMOD_SHIFT, {-KeyTranslation::none}},
        // Handled by the window, never seen by the program.
        {SDLK_RETURN, KMOD_LALT, {-KeyTranslation::toggleFullScreen}},
        {SDLK_PRINTSCREEN, KMOD_NONE, {-KeyTranslation::saveScreen}},
        {SDLK_LSHIFT, KMOD_LSHIFT, {-KeyTranslation::none}},
    };
    for (const Case& c : cases) EXPECT_EQ(codesOf(c.key, c.mods), c.codes) << c.key;
}

TEST(Keymap, TextGivesOneByteCodePerCharacter)
{
    struct Case { const char* utf8; std::vector<int> codes; };
    const Case cases[] = {
        {"a", {'a'}}, {"+", {'+'}}, {"Az~", {'A', 'z', '~'}},
        {"\xC3\xBC", {0x81}},                   // u with diaeresis: code page 437
        {"\xD0\xB6", {128 + (0x436 & 127)}},    // Cyrillic zhe: not in 437
        {"\xE2\x82\xAC", {128 + (0x20AC & 127)}}, {"\xF0\x9F\x98\x80", {128 + (0x1F600 & 127)}},
    };
    for (const Case& c : cases) {
        int codes[8];
        const int n = translateText(c.utf8, codes, 8);
        EXPECT_EQ(std::vector<int>(codes, codes + n), c.codes) << c.utf8;
        for (int i = 0; i < n; ++i) EXPECT_TRUE(codes[i] >= 0 && codes[i] <= 255);
    }
    int two[2];
    EXPECT_EQ(translateText("abc", two, 2), 2);
}

TEST(Keymap, ButtonsAreLeftRightMiddle)
{
    EXPECT_EQ(translateButtons(0), 0);
    EXPECT_EQ(translateButtons(SDL_BUTTON_LMASK), 1);
    EXPECT_EQ(translateButtons(SDL_BUTTON_RMASK), 2);
    EXPECT_EQ(translateButtons(SDL_BUTTON_MMASK), 4);
    EXPECT_EQ(translateButtons(SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_X1MASK), 5);
}

} // namespace
