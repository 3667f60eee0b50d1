// window_sdl.cpp - the SDL2 backend: a window showing the screen model,
// keyboard and mouse input into it, paced presentation.  SDL stays in here.
#include "window.h"
#include "arrow.h"
#include "backend.h"
#include "pacing.h"
#include "device.h"
#include "newfile.h"
#include "pngfile.h"
#include "screen.h"
#include "streams.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// ---- translation of host input: pure, testable without a window ----

KeyTranslation translateSdlKey(int scancode, int32_t keycode, uint16_t mods)
{
    const int ours = (mods & KMOD_SHIFT ? keyShift : 0) | (mods & KMOD_CTRL ? keyCtrl : 0) |
                     (mods & KMOD_ALT ? keyAlt : 0) | (mods & KMOD_NUM ? keyNumLock : 0);
    const int letter = keycode >= SDLK_a && keycode <= SDLK_z ? 'a' + int(keycode - SDLK_a) : 0;
    return translateKey(hostKeyByUsage(scancode), letter, ours);
}

int translateButtons(uint32_t sdlButtons)
{
    return (sdlButtons & SDL_BUTTON_LMASK ? 1 : 0) | (sdlButtons & SDL_BUTTON_RMASK ? 2 : 0) |
           (sdlButtons & SDL_BUTTON_MMASK ? 4 : 0);
}

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onStopSignal(int) { stopRequested = 1; }

constexpr int idleWaitMs = 16;      // a pump with nothing to do; any event ends the wait at once
constexpr int readKeyWaitMs = 20;   // read key waiting for a key

const WindowIcon* windowIcons = nullptr;   // setWindowIcons'
int windowIconCount = 0;

// The program's icon on a new window: the largest size through SDL (for
// any video driver), then every size where the window is X11's.
void showWindowIcon(SDL_Window* window)
{
    std::vector<uint32_t> cardinals;   // _NET_WM_ICON's: each size's width, height and ARGB pixels
    int largest = 0;
    size_t largestAt = 0;
    for (int i = 0; i < windowIconCount; ++i) {
        const WindowIcon& icon = windowIcons[i];
        cardinals.push_back(uint32_t(icon.size));
        cardinals.push_back(uint32_t(icon.size));
        if (icon.size > largest) {
            largest = icon.size;
            largestAt = cardinals.size();
        }
        for (int p = 0; p < icon.size * icon.size; ++p)
            cardinals.push_back(0xFF000000u | paletteRgb[icon.pixels[p] & 15]);
    }
    if (largest == 0) return;
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(cardinals.data() + largestAt, largest, largest, 32,
                                                                  largest * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    setX11WindowIcon(window, cardinals.data(), cardinals.size());
}

// Print Screen (or Ctrl+F5): each press a new PNG in the current folder, named
// PROGRAM-YYYYMMDD-HHMMSS.png, or _02, _03 ... after that when the name is
// taken, so the names sort by time.  The file is complete before it gets
// its name, and the name is only ever given to a new file (newfile.h).  A
// folder that cannot be written costs one line on standard error.
void saveScreenShot(int page)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = screenRgb(page, w, h);
    std::vector<uint8_t> png;
    if (!encodePng(w, h, pixels, png)) {
        std::fprintf(stderr, "%s: cannot save the screen: the PNG could not be made\n", programName());
        return;
    }
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));

    const auto nameFor = [&](int n) {
        char name[128] = "";
        if (n == 1) std::snprintf(name, sizeof name, "%s-%s.png", programName(), stamp);
        else if (n <= 999) std::snprintf(name, sizeof name, "%s-%s_%02d.png", programName(), stamp, n);
        return std::string(name);
    };
    std::string path;
    if (saveNewFile(".", std::string(programName()) + "-screen", png, nameFor, path))
        std::fprintf(stderr, "%s: screen saved to %s\n", programName(), path.c_str());
    else
        std::fprintf(stderr, "%s: cannot save the screen in the current folder: %s\n", programName(),
                     std::strerror(errno));
}

// Each of n pixels k times over, side by side: a row at an integer scale.
template <int k>
void widen(const uint32_t* in, int n, uint32_t* out)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) out[i * k + j] = in[i];
}

// Where the arrow with its hot spot at (x, y) may paint.
Box arrowBox(int x, int y) { return {x, y, x + pointerArrowColumns - 1, y + pointerArrowRows - 1}; }

// The picture goes into the window's surface (no renderer, so no OpenGL):
// only the boxes that changed since the last present, through the palette
// and the nearest-neighbour scale, the arrow over them; all of it after an
// expose or a change of size.
struct Window final : Backend {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;   // the window's; a change of size makes it stale
    SDL_Surface* shadow = nullptr;    // XRGB8888 in between, for a format the arrow's words do not read in
    int width = 0, height = 0;        // of the screen
    Box picture{};                    // where the picture stands on the surface
    std::vector<int> columnOf;        // a display column of the picture: the screen column it shows
    int wideBy = 0;                   // the picture's integer scale across, or 0
    std::vector<uint32_t> row;        // one screen row of a box, in the target's format
    std::vector<SDL_Rect> rects;
    uint32_t colours[16] = {};   // the palette in the target's format
    uint32_t black = 0;
    double periodMs = 1000.0 / 60;
    double lastSlot = 0;         // ms, the frame slot of the last present
    bool redrawNeeded = false;   // window exposed or resized: all of it, on a surface got again
    bool drawnPointerShown = false;
    int drawnPointerX = -1, drawnPointerY = -1;
    int buttons = 0;
    int suppressText = 0;   // keypad character already delivered by its key event
    bool fullScreen = false;
    bool fullScreenByHand = false;   // no window manager: the window itself made the display's size
    SDL_Rect windowed{};             // its place and size before that
    bool reportSends = false;        // FUNCPLOT_PRESENT_STATS set: a line on stderr per present
    long presents = 0;
    long long pixelsSent = 0;   // by all presents so far
    ShowBurst showBurst;
    KeyTaken keyTaken;
    struct sigaction oldInt {
    }, oldTerm{};

    // The wall clock, which a script's `date +%s%N` reads too (key latency).
    static double wallClockMs()
    {
        using namespace std::chrono;
        return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
    }

    static double nowMs()
    {
        return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
    }

    bool open(int w, int h, int pages) override
    {
        char reason[256] = "unknown error";
        if (openScreen(w, h, pages, reason, sizeof reason)) return true;
        std::fprintf(stderr, "%s: cannot open the graphics screen: %s\n", programName(), reason);
        return false;
    }

    bool openScreen(int w, int h, int, char* reason, int reasonSize)
    {
        if (!window && !start(reason, reasonSize)) return false;
        width = w;
        height = h;
        if (!takeSurface()) {
            std::snprintf(reason, size_t(reasonSize), "no window surface: %s", SDL_GetError());
            stop();
            return false;
        }
        redrawNeeded = true;
        return true;
    }

    // The window's surface (again: a resize makes it stale), the palette in
    // its format, and where the picture stands on it.
    bool takeSurface()
    {
        surface = SDL_GetWindowSurface(window);
        if (!surface) return false;
        // The arrow's words (arrow.h) must read black and white where they go.
        Uint8 r, g, b, wr, wg, wb;
        SDL_GetRGB(0xFF000000u, surface->format, &r, &g, &b);
        SDL_GetRGB(0xFFFFFFFFu, surface->format, &wr, &wg, &wb);
        const bool direct = surface->format->BytesPerPixel == 4 && (r | g | b) == 0 && (wr & wg & wb) == 255;
        if (shadow && (direct || shadow->w != surface->w || shadow->h != surface->h)) {
            SDL_FreeSurface(shadow);
            shadow = nullptr;
        }
        if (!direct && !shadow) {
            shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
            if (!shadow) return false;
        }
        const SDL_PixelFormat* format = (shadow ? shadow : surface)->format;
        for (int i = 0; i < 16; ++i)
            colours[i] =
                SDL_MapRGB(format, Uint8(paletteRgb[i] >> 16), Uint8(paletteRgb[i] >> 8), Uint8(paletteRgb[i]));
        black = SDL_MapRGB(format, 0, 0, 0);
        picture = pictureIn(surface->w, surface->h);
        const int pw = boxWidth(picture);
        columnOf.resize(size_t(pw));
        for (int v = 0; v < pw; ++v) columnOf[size_t(v)] = displayToScreen(picture.left + v, picture.left, pw, width);
        wideBy = pw % width == 0 ? pw / width : 0;
        return true;
    }

    bool start(char* reason, int reasonSize)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Else SDL makes the window surface a renderer's texture: OpenGL,
        // and through Mesa tens of megabytes of it.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        reportSends = SDL_getenv("FUNCPLOT_PRESENT_STATS") != nullptr;
        auto failed = [&] {
            std::snprintf(reason, size_t(reasonSize), "%s", SDL_GetError());
            stop();
            return false;
        };
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::snprintf(reason, size_t(reasonSize), "%s", SDL_GetError());
            return false;
        }
        // SDL falls back to drivers that show nothing; only a request keeps them.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy")) &&
            !(asked && !SDL_strcasecmp(asked, driver))) {
            std::snprintf(reason, size_t(reasonSize), "no display (SDL found only its %s driver)", driver);
            SDL_Quit();
            return false;
        }
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
        window = SDL_CreateWindow(programName(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  480 * scale, SDL_WINDOW_RESIZABLE);
        if (!window) return failed();
        showWindowIcon(window);
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 && mode.refresh_rate > 0)
            periodMs = 1000.0 / mode.refresh_rate;
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt);
        sigaction(SIGTERM, &sa, &oldTerm);
        lastSlot = 0;
        fullScreen = fullScreenByHand = false;
        return true;
    }

    void stop()
    {
        if (shadow) SDL_FreeSurface(shadow);
        if (window) {
            SDL_DestroyWindow(window);
            sigaction(SIGINT, &oldInt, nullptr);
            sigaction(SIGTERM, &oldTerm, nullptr);
        }
        shadow = nullptr;
        surface = nullptr;
        window = nullptr;
        SDL_Quit();
    }

    void close() override { stop(); }

    // Where the 4:3 picture stands in an area of w x h: the largest integer
    // scale of 640x480 that fits, or a smaller fit when even 1 does not.
    static Box pictureIn(int w, int h)
    {
        const int k = std::min(w / 640, h / 480);
        int pw = 640 * k, ph = 480 * k;
        if (k < 1) {
            pw = std::min(w, h * 4 / 3);
            ph = pw * 3 / 4;
        }
        pw = std::max(pw, 1);
        ph = std::max(ph, 1);
        const int left = (w - pw) / 2, top = (h - ph) / 2;
        return {left, top, left + pw - 1, top + ph - 1};
    }

    // Where the picture stands in the window's pixels, and the factor from
    // window coordinates (mouse events) to pixels (1 without HiDPI).
    Box outputPicture(int& outW, int& windowW) const
    {
        int ow = 0, oh = 0, ww = 0, wh = 0;
        SDL_GetWindowSizeInPixels(window, &ow, &oh);
        SDL_GetWindowSize(window, &ww, &wh);
        outW = std::max(ow, 1);
        windowW = std::max(ww, 1);
        return pictureIn(ow, oh);
    }

    void pointerFromWindow(int wx, int wy)
    {
        if (!width) return;
        int ow = 1, ww = 1;
        const Box r = outputPicture(ow, ww);
        const long long ox = (long long)wx * ow / ww, oy = (long long)wy * ow / ww;
        setPointerPosition(displayToScreen(ox, r.left, boxWidth(r), width),
                           displayToScreen(oy, r.top, boxHeight(r), height));
    }

    void warpPointer(int x, int y) override
    {
        if (!window || !width) return;
        int ow = 1, ww = 1;
        const Box r = outputPicture(ow, ww);
        const int wx = int((long long)screenToDisplay(x, r.left, boxWidth(r), width) * ww / ow);
        const int wy = int((long long)screenToDisplay(y, r.top, boxHeight(r), height) * ww / ow);
        SDL_WarpMouseInWindow(window, wx, wy);
    }

    void saveScreen() { saveScreenShot(screen.shownPage); }

    // Alt+Enter: the desktop's full screen through the window manager, or,
    // with none to grant it, the window moved and sized over the display and
    // back, which the X server does at once.
    void toggleFullScreen()
    {
        fullScreen = !fullScreen;
        if (fullScreen && !windowManagerRuns(window)) {
            SDL_Rect display;
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0) {
                SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
                SDL_GetWindowSize(window, &windowed.w, &windowed.h);
                SDL_SetWindowPosition(window, display.x, display.y);
                SDL_SetWindowSize(window, display.w, display.h);
                fullScreenByHand = true;
            }
        } else if (!fullScreen && fullScreenByHand) {
            SDL_SetWindowSize(window, windowed.w, windowed.h);
            SDL_SetWindowPosition(window, windowed.x, windowed.y);
            fullScreenByHand = false;
        } else {
            SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        redrawNeeded = true;
    }

    void handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_QUIT: stopRequested = 1; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redrawNeeded = true;
            break;
        case SDL_KEYDOWN: {
            const KeyTranslation t = translateSdlKey(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
            suppressText = 0;
            if (t.action == KeyTranslation::toggleFullScreen && !e.key.repeat) {
                toggleFullScreen();
            } else if (t.action == KeyTranslation::saveScreen && !e.key.repeat) {
                saveScreen();
            } else if (t.action == KeyTranslation::keys) {
                pushKeys(t.codes, t.count);
                if (e.key.keysym.sym == SDLK_KP_PLUS || e.key.keysym.sym == SDLK_KP_MINUS) suppressText = t.codes[0];
            }
            break;
        }
        case SDL_TEXTINPUT: {
            int codes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
            const int n = translateText(e.text.text, codes, SDL_TEXTINPUTEVENT_TEXT_SIZE);
            const bool echo = n == 1 && codes[0] == suppressText;
            suppressText = 0;
            if (!echo)
                for (int i = 0; i < n; ++i) pushKey(codes[i]);
            break;
        }
        case SDL_MOUSEMOTION: pointerFromWindow(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int bit = translateButtons(SDL_BUTTON(e.button.button));
            buttons = e.type == SDL_MOUSEBUTTONDOWN ? buttons | bit : buttons & ~bit;
            pointerFromWindow(e.button.x, e.button.y);   // first: a press is kept where it began
            setPointerButtons(buttons);
            break;
        }
        case SDL_MOUSEWHEEL:
            addWheelNotches(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            break;
        default: break;
        }
    }

    // Takes every pending event; true if there was any.
    bool drain()
    {
        SDL_Event e;
        bool any = false;
        while (SDL_PollEvent(&e)) {
            handle(e);
            any = true;
        }
        stopIfAsked();
        return any;
    }

    // Waits up to ms for an event, taking it and any that follow.
    void waitEvents(int ms)
    {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, std::max(ms, 1))) {
            handle(e);
            drain();
        }
        stopIfAsked();
    }

    // Long work without input points calls this: the window's events are
    // taken (a close arrives as one) and a stop ends the program.
    void checkStop() override
    {
        if (window) drain();
        else stopIfAsked();
    }

    void stopIfAsked()
    {
        if (!stopRequested) return;
        std::fflush(stdout);
        stop();
        std::exit(0);
    }

    bool presentNeeded() const
    {
        if (!window || !width) return false;
        const bool shown = pointerShown();
        return screen.changed || redrawNeeded || shown != drawnPointerShown ||
               (shown && (pointer.x != drawnPointerX || pointer.y != drawnPointerY));
    }

    // At most one present per display refresh, on a clock of frame slots
    // one period apart.  With vsync the present then waits for the vblank
    // that follows its slot, and the next slot comes before the next
    // vblank, so the rate is not halved; without vsync (Xvfb) the clock
    // alone paces.  A present later than a whole period starts a new series.
    void present()
    {
        double slot = nowMs();
        if (lastSlot > 0) {
            const double due = lastSlot + periodMs;
            for (double left; (left = due - nowMs()) > 0;) waitEvents(int(left + 0.999));
            slot = nowMs() - due < periodMs ? due : nowMs();
        }
        const bool whole = redrawNeeded;
        if (whole && !takeSurface()) {
            std::fprintf(stderr, "%s: cannot show the graphics screen: no window surface: %s\n", programName(),
                         SDL_GetError());
            stop();
            std::exit(3);
        }
        if (whole) markScreenChanged();
        const bool shown = pointerShown();
        if (drawnPointerShown) markChanged(arrowBox(drawnPointerX, drawnPointerY));
        if (shown) markChanged(arrowBox(pointer.x, pointer.y));
        SDL_Surface* target = shadow ? shadow : surface;
        rects.clear();
        for (int i = 0; i < screen.changedCount; ++i) {
            const SDL_Rect r = drawBox(target, screen.changedBoxes[i], shown);
            if (r.w > 0 && r.h > 0) rects.push_back(r);
        }
        if (whole) {
            const int w = surface->w, h = surface->h, ph = boxHeight(picture);
            const SDL_Rect bars[4] = {{0, 0, w, picture.top},
                                      {0, picture.bottom + 1, w, h - picture.bottom - 1},
                                      {0, picture.top, picture.left, ph},
                                      {picture.right + 1, picture.top, w - picture.right - 1, ph}};
            SDL_FillRects(target, bars, 4, black);
            rects.assign(1, SDL_Rect{0, 0, w, h});
        }
        long long sent = 0;
        for (SDL_Rect& r : rects) {
            if (shadow) {
                SDL_Rect to = r;
                SDL_BlitSurface(shadow, &r, surface, &to);
            }
            sent += (long long)r.w * r.h;
        }
        // A change of size between taking the surface and now makes it
        // stale: the next present is a whole one.
        const bool failed =
            !rects.empty() && SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size())) != 0;
        if (reportSends)
            std::fprintf(stderr, "%s: present %ld: %lld pixels in %d rectangles, picture %dx%d, at %.3f ms\n",
                         programName(), presents + 1, failed ? 0 : sent, failed ? 0 : int(rects.size()),
                         boxWidth(picture), boxHeight(picture), wallClockMs());
        lastSlot = slot;
        ++presents;
        pixelsSent += failed ? 0 : sent;
        presented();
        redrawNeeded = failed;
        drawnPointerShown = shown;
        drawnPointerX = pointer.x;
        drawnPointerY = pointer.y;
    }

    // Box b of the shown page through the palette, the arrow over it,
    // scaled onto the target; returns the display rectangle it covers (empty
    // where the picture is too small to show any of it).
    SDL_Rect drawBox(SDL_Surface* target, const Box& b, bool shown)
    {
        const int pw = boxWidth(picture), ph = boxHeight(picture);
        const int x0 = screenToDisplay(b.left, picture.left, pw, width);
        const int x1 = screenToDisplay(b.right + 1, picture.left, pw, width);
        const int y0 = screenToDisplay(b.top, picture.top, ph, height);
        if (x1 <= x0) return {};
        const int n = boxWidth(b), span = x1 - x0;
        row.resize(size_t(n));
        const uint8_t* page = screen.pixels[screen.shownPage];
        uint8_t* pixels = static_cast<uint8_t*>(target->pixels);
        const int* columns = columnOf.data() + (x0 - picture.left);
        int next = y0;
        for (int y = b.top; y <= b.bottom; ++y) {
            const int first = next;
            next = screenToDisplay(y + 1, picture.top, ph, height);
            if (next <= first) continue;   // no display row shows this one
            const uint8_t* src = page + y * screenMaxWidth + b.left;
            for (int i = 0; i < n; ++i) row[size_t(i)] = colours[src[i] & 15];
            if (shown && y >= pointer.y && y < pointer.y + pointerArrowRows)
                drawPointerArrow(row.data(), n, 1, pointer.x - b.left, pointer.y - y);
            uint32_t* out = reinterpret_cast<uint32_t*>(pixels + size_t(first) * size_t(target->pitch)) + x0;
            switch (wideBy) {   // the common scales unrolled: most of a present's time is here
            case 1: std::memcpy(out, row.data(), size_t(n) * 4); break;
            case 2: widen<2>(row.data(), n, out); break;
            case 3: widen<3>(row.data(), n, out); break;
            case 4: widen<4>(row.data(), n, out); break;
            default:
                for (int i = 0; i < span; ++i) out[i] = row[size_t(columns[i] - b.left)];
            }
            for (int dy = first + 1; dy < next; ++dy)
                std::memcpy(pixels + size_t(dy) * size_t(target->pitch) + size_t(x0) * 4, out, size_t(span) * 4);
        }
        if (next <= y0) return {};
        return {x0, y0, span, next - y0};
    }

    void pump(PumpPoint where) override
    {
        if (!window) {
            stopIfAsked();
            return;
        }
        const bool input = drain();
        const bool showsPending = showBurst.pending(where);
        const bool acting = keyTaken.since();
        if (presentNeeded()) {
            present();
            return;
        }
        // A key already queued (the scan code after an extended key's 0) is
        // read right after a key point: waiting there would delay the
        // arrows' pan by a wait.  A mouse read (a drag) may not read it.
        const bool keyNext = keyQueued() && where != PumpPoint::MouseRead;
        if (input || showsPending || acting || keyNext) return;
        waitEvents(where == PumpPoint::ReadKey ? readKeyWaitMs : idleWaitMs);
        if (presentNeeded()) present();
    }

    void pause(int microseconds) override
    {
        const double end = nowMs() + microseconds / 1000.0;
        if (!window) {
            SDL_Delay(Uint32(microseconds / 1000));
            return;
        }
        drain();
        if (presentNeeded()) present();
        for (double left; (left = end - nowMs()) > 0;) {
            waitEvents(int(std::min(left, 10.0)));
            if (presentNeeded()) present();
        }
    }
};

Window& theWindow()
{
    static Window* w = new Window;   // never destroyed: exit() may come from inside it
    return *w;
}

}   // namespace

void useWindowBackend() { setBackend(&theWindow()); }
void setWindowIcons(const WindowIcon* icons, int count)
{
    windowIcons = icons;
    windowIconCount = icons ? count : 0;
}
long windowPresents() { return theWindow().presents; }
long long windowPixelsSent() { return theWindow().pixelsSent; }
