// sessionshot - a session on the headless backend and the screen it leaves,
// as the page tests' reference and the site's screenshots.
//
//   sessionshot_<program> SESSION OUT
//
// Writes OUT.png and OUT.rgba: the shown page as the page's canvas holds
// it (RGBA rows, the pointer arrow over the picture while it is shown).
// A session is lines, read the same way by the page tests (web_test.mjs):
//   type TEXT   each character typed          key NAME   a key by its
//   move X Y    the pointer to screen pixel     KeyboardEvent.code name,
//                                               Alt+Enter: full screen
//   down, up    the left button                 wait MS    (pages only)
//   tap         the left button down and up at once
//   moves N X1 Y1 X2 Y2  N moves between two pixels, by turns, from the first
//   wheel N     N notches away from the user (negative: toward it); the page
//               rolls each as a smooth wheel's 60 and 40 CSS pixels
//   # ...       a comment                       viewport W H  (pages only)
//   device NAME [landscape]   (pages only) a phone or tablet emulated
//   touch       from here on a finger is the pointer: a move with the finger
//               up only says where the next press lands, and no arrow is
//               drawn at the end
//   pinch N     two fingers on the pointer's place: the first presses and
//               lets go, then N notches (apart: in)
//   softtype TEXT  typed through the page's text field (the soft keyboard)
//   paste TEXT  put into the page's text field at once, as a paste: the
//               program gets what typing it gives
//   button CODES   an on-page key: one code, or 0 and a scan code
//   link TEXT   the page opened with #f=TEXT: TEXT typed, then Enter
//   hash TEXT   the open page's fragment set to #f=TEXT while a formula is
//               shown: Enter (a new formula), TEXT typed, then Enter
//   clipboard TEXT  TEXT pasted outside the text field (the page's paste
//               event on the canvas)
//   address TEXT   (pages only) the address's formula must be TEXT
//   prompt      (pages only) the session ends at the formula line: the page
//               test empties it and draws the empty line before its Esc
// Text goes through the key table's translation, as the page's does.
// Each step is followed by idle input points, so that the program has taken
// it in before the next, as the page test's waits let it, and the session
// by many, as the page goes on polling while it is compared.
// Exit status 3: the program ended before the session did.
#include "arrow.h"
#include "device.h"
#include "headless.h"
#include "keytable.h"
#include "pngfile.h"
#include "screen.h"
#include "streams.h"
#include "pngpaths.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int PROGRAM_ENTRY(int argc, char** argv);

namespace {

constexpr int idleAfterStep = 4;
constexpr int idleAtEnd = 2000;

bool touch = false;   // the session's pointer is a finger: no arrow under it

bool readSession(const char* path, Script& script)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int x = 0, y = 0, buttons = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#') continue;
        const std::string rest =
            line.size() > line.find(verb) + verb.size() ? line.substr(line.find(verb) + verb.size() + 1) : "";
        if (verb == "type" || verb == "softtype" || verb == "paste" || verb == "clipboard" || verb == "link" ||
            verb == "hash") {
            // A link's text as the page types it: at most 200 characters.
            if (verb == "hash") script.key('\r').idle(idleAfterStep);
            std::string text = rest;
            if (verb == "link" || verb == "hash") {
                size_t end = 0;
                for (int characters = 0; end < text.size() && characters < 200; ++characters) do
                        ++end;
                    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
                text.resize(end);
            }
            static int codes[4096];
            const int n = translateText(text.c_str(), codes, 4096);
            for (int i = 0; i < n; ++i) script.key(codes[i]).idle(idleAfterStep);
            if (verb == "link" || verb == "hash") script.key('\r').idle(idleAfterStep);
        } else if (verb == "touch") {
            touch = true;
        } else if (verb == "button") {
            int first = 0, second = 0;
            words >> first >> second;
            if (first == 0) script.extended(second);
            else script.key(first);
            script.idle(idleAfterStep);
        } else if (verb == "pinch") {
            int notches = 0;
            words >> notches;
            script.mouse(x, y, 1).mouse(x, y, 0).wheel(notches).idle(idleAfterStep);
        } else if (verb == "key") {
            std::string name;
            words >> name;
            int mods = 0;
            if (name.rfind("Alt+", 0) == 0) {
                mods = keyAlt;
                name.erase(0, 4);
            }
            const KeyTranslation t = translateBrowserKey(name.c_str(), "", mods);
            if (t.action == KeyTranslation::toggleFullScreen) continue;   // the page's, not the program's
            if (t.action != KeyTranslation::keys) {
                std::fprintf(stderr, "sessionshot: no key %s\n", name.c_str());
                return false;
            }
            if (t.count == 2) script.extended(t.codes[1]);
            else script.key(t.codes[0]);
            script.idle(idleAfterStep);
        } else if (verb == "moves") {
            int count = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            words >> count >> x1 >> y1 >> x2 >> y2;
            for (int i = 0; i < count; ++i) {
                x = i % 2 ? x2 : x1;
                y = i % 2 ? y2 : y1;
                if (!touch || buttons) script.mouse(x, y, buttons).idle(idleAfterStep);
            }
        } else if (verb == "move" || verb == "down" || verb == "up") {
            if (verb == "move") words >> x >> y;
            if (verb == "down") buttons = 1;
            if (verb == "up") buttons = 0;
            if (!touch || buttons || verb == "up") script.mouse(x, y, buttons).idle(idleAfterStep);
        } else if (verb == "tap") {
            buttons = 0;
            script.mouse(x, y, 1).mouse(x, y, 0).idle(idleAfterStep);
        } else if (verb == "wheel") {
            int notches = 0;
            words >> notches;
            script.wheel(notches).idle(idleAfterStep);
        } else if (verb != "wait" && verb != "viewport" && verb != "device" && verb != "address" && verb != "prompt") {
            std::fprintf(stderr, "sessionshot: cannot read: %s\n", line.c_str());
            return false;
        }
    }
    script.idle(idleAtEnd);
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SESSION OUT\n", argv[0]);
        return 2;
    }
    setProgramName(PROGRAM_NAME);
    Script script;
    if (!readSession(argv[1], script)) return 2;
    const HeadlessRun run = runHeadless(PROGRAM_ENTRY, script);
    if (!run.endedByScript || !graphicsActive()) {
        std::fprintf(stderr, "%s: the program ended before the session did\n", argv[0]);
        return 3;
    }
    int width = 0, height = 0;
    std::vector<uint32_t> rgb = screenRgb(screen.shownPage, width, height);
    if (pointerShown() && !touch) drawPointerArrow(rgb.data(), width, height, pointer.x, pointer.y);
    for (uint32_t& c : rgb) c &= 0xFFFFFF;
    const std::string out = argv[2];
    std::FILE* raw = std::fopen((out + ".rgba").c_str(), "wb");
    bool ok = raw != nullptr;
    for (uint32_t c : rgb) {
        const unsigned char bytes[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
        if (ok) ok = std::fwrite(bytes, 4, 1, raw) == 1;
    }
    if (raw && std::fclose(raw) != 0) ok = false;
    if (!ok || !writePng((out + ".png").c_str(), width, height, rgb)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
        return 1;
    }
    return 0;
}
