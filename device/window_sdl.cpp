// window_sdl.cpp - the SDL2 backend: a window showing the screen model,
// keyboard and mouse input into it, paced presentation.  SDL stays in here.
#include "window.h"
#include "arrow.h"
#include "backend.h"
#include "device.h"
#include "newfile.h"
#include "pngfile.h"
#include "screen.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// Print Screen: each press a new PNG in the current folder, named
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

    // The content first: an unnamed file, or a dot name removed afterwards.
    std::string dotName;
    const int fd = openUnnamedFile(".", std::string(programName()) + "-screen", dotName);
    bool named = false;
    char path[128] = "";
    if (fd >= 0 && writeWhole(fd, png)) {
        for (int n = 1; n <= 999 && !named; ++n) {
            if (n == 1) std::snprintf(path, sizeof path, "%s-%s.png", programName(), stamp);
            else std::snprintf(path, sizeof path, "%s-%s_%02d.png", programName(), stamp, n);
            named = linkNew(fd, dotName, path);
            if (!named && errno != EEXIST) break;
        }
    }
    const int error = errno;   // before close and unlink
    if (fd >= 0) close(fd);
    if (!dotName.empty()) unlink(dotName.c_str());
    if (named) std::fprintf(stderr, "%s: screen saved to %s\n", programName(), path);
    else
        std::fprintf(stderr, "%s: cannot save the screen in the current folder: %s\n", programName(),
                     std::strerror(error));
}

struct Window final : Backend {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    double periodMs = 1000.0 / 60;
    double lastSlot = 0;         // ms, the frame slot of the last present
    bool redrawNeeded = false;   // window exposed or resized
    bool drawnPointerShown = false;
    int drawnPointerX = -1, drawnPointerY = -1;
    int buttons = 0;
    int suppressText = 0;   // keypad character already delivered by its key event
    bool fullScreen = false;
    long presents = 0;
    ShowBurst showBurst;
    struct sigaction oldInt {
    }, oldTerm{};

    static double nowMs()
    {
        return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
    }

    bool open(int w, int h, int, char* reason, int reasonSize) override
    {
        if (!window && !start(reason, reasonSize)) return false;
        if (texture && (w != width || h != height)) {
            SDL_DestroyTexture(texture);
            texture = nullptr;
        }
        width = w;
        height = h;
        argb.assign(size_t(w) * h, 0);
        if (!texture) {
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            if (!texture) {
                std::snprintf(reason, size_t(reasonSize), "%s", SDL_GetError());
                return false;
            }
        }
        redrawNeeded = true;
        return true;
    }

    bool start(char* reason, int reasonSize)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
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
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return failed();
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
        fullScreen = false;
        return true;
    }

    void stop()
    {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) {
            SDL_DestroyWindow(window);
            sigaction(SIGINT, &oldInt, nullptr);
            sigaction(SIGTERM, &oldTerm, nullptr);
        }
        texture = nullptr;
        renderer = nullptr;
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

    // Where the picture stands in the renderer's output, and the factor from
    // window coordinates (mouse events) to output pixels (1 without HiDPI).
    Box outputPicture(int& outW, int& windowW) const
    {
        int ow = 0, oh = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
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
                fullScreen = !fullScreen;
                SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                redrawNeeded = true;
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
        const int page = screen.shownPage;
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = &screen.pixels[page][y * screenMaxWidth];
            uint32_t* dst = &argb[size_t(y) * width];
            for (int x = 0; x < width; ++x) dst[x] = 0xFF000000u | paletteRgb[src[x] & 15];
        }
        const bool shown = pointerShown();
        if (shown) drawPointerArrow(argb.data(), width, height, pointer.x, pointer.y);
        SDL_UpdateTexture(texture, nullptr, argb.data(), width * 4);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        const Box r = pictureIn(ow, oh);
        const SDL_Rect dst{r.left, r.top, boxWidth(r), boxHeight(r)};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
        lastSlot = slot;
        ++presents;
        screen.changed = false;
        redrawNeeded = false;
        drawnPointerShown = shown;
        drawnPointerX = pointer.x;
        drawnPointerY = pointer.y;
    }

    void pump(PumpPoint where) override
    {
        if (!window) {
            stopIfAsked();
            return;
        }
        const bool input = drain();
        const bool showsPending = showBurst.pending(where);
        if (presentNeeded()) {
            present();
            return;
        }
        if (input || showsPending) return;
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
long windowPresents() { return theWindow().presents; }
