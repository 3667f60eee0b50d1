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
#include <fcntl.h>
#include <poll.h>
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
volatile std::sig_atomic_t stopSignal = 0;   // the signal that asked, 0 for a close
int wakePipe[2] = {-1, -1};                  // a signal's byte ends a wait on the X connection

void onStopSignal(int signal)
{
    stopRequested = 1;
    stopSignal = signal;
    if (wakePipe[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t n = write(wakePipe[1], "", 1);
        errno = saved;
    }
}

// Nothing due: an input point sleeps until an event comes (or a stop
// signal, through the pipe; without one, once a second); while a button is
// held, a held action's pace is due.
constexpr int untilEvent = -1;
constexpr int idleWaitMs = 1000;
constexpr int heldWaitMs = 16;
// A key is read at least this far ahead of the frame (a key event is a
// few bytes; a text event up to 31 codes): the rest stay with SDL.
constexpr int keyRoomNeeded = SDL_TEXTINPUTEVENT_TEXT_SIZE;
constexpr double keyFrameMs = 100;
// Rectangles a present sends of what changed, thin ones; more (a redraw's
// scattered curve) and it sends the changed boxes.
constexpr int sentRectLimit = 64;
constexpr int prefetchRows = 8;   // display rows ahead of the one written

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
    SDL_Surface* surface = nullptr;   // the window's, or over `shared`; a change of size makes it stale
    X11Image shared;                  // the pixels the X server reads in place, where it can
    bool sharing = true;              // until an image could not be had: SDL's surface from then on
    SDL_Surface* shadow = nullptr;    // XRGB8888 in between, for a format the arrow's words do not read in
    int width = 0, height = 0;        // of the screen
    Box picture{};                    // where the picture stands on the surface
    std::vector<int> columnOf;        // a display column of the picture: the screen column it shows
    std::vector<int> firstRowOf;      // a screen row (and one past the last): the first display row showing it
    int wideBy = 0;                   // the picture's integer scale across, or 0
    std::vector<uint32_t> row;        // one screen row of a box, in the target's format
    std::vector<SDL_Rect> rects;
    // Colour indices, screenMaxWidth to a row: the picture with the arrow
    // over it as this present shows it (only the changed boxes are read),
    // and as the display has it.  Without the arrow the shown page itself
    // is the frame (`drawn`).
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(screenMaxWidth) * screenMaxHeight);
    std::vector<uint8_t> sent = std::vector<uint8_t>(size_t(screenMaxWidth) * screenMaxHeight);
    const uint8_t* drawn = nullptr;   // this present's frame
    Box thin[sentRectLimit] = {};
    int connection = -1;         // the X connection's descriptor, or -1: SDL's own wait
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
    bool eventTaken = false;                       // since the previous input point, which may then not wait
    bool pumpNeeded = true;                        // Xlib may hold events SDL has not taken
    int pointsSinceKeyPoint = ShowBurst::points;   // input points since a key test or read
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
        if (sharing) shareSurface();
        if (!sharing) surface = SDL_GetWindowSurface(window);
        if (!surface) return false;
        // Rows are written in 32-bit words.
        const bool direct = surface->format->BytesPerPixel == 4;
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
        firstRowOf.resize(size_t(height) + 1);
        for (int y = 0; y <= height; ++y)
            firstRowOf[size_t(y)] = screenToDisplay(y, picture.top, boxHeight(picture), height);
        wideBy = pw % width == 0 ? pw / width : 0;
        return true;
    }

    // The surface over an image the X server shares, kept while the
    // window keeps its size; none to be had, SDL's surface for good.
    void shareSurface()
    {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window, &w, &h);
        if (surface && shared.width == w && shared.height == h) return;
        if (surface) SDL_FreeSurface(surface);
        surface = nullptr;
        if (x11OpenImage(window, w, h, shared))
            surface = SDL_CreateRGBSurfaceFrom(shared.pixels, w, h, 32, shared.pitch, shared.redMask, shared.greenMask,
                                               shared.blueMask, 0);
        if (!surface) {
            x11CloseImage(shared);
            sharing = false;
        }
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
        if (!chooseX11Visual(reason, reasonSize)) {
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
        connection = x11ConnectionFd(window);
        if (connection >= 0 && wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
            wakePipe[0] = wakePipe[1] = -1;
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt);
        sigaction(SIGTERM, &sa, &oldTerm);
        lastSlot = 0;
        fullScreen = fullScreenByHand = false;
        sharing = true;
        return true;
    }

    void stop()
    {
        if (shadow) SDL_FreeSurface(shadow);
        if (shared.state) {
            SDL_FreeSurface(surface);
            x11CloseImage(shared);
        }
        if (window) {
            SDL_DestroyWindow(window);
            sigaction(SIGINT, &oldInt, nullptr);
            sigaction(SIGTERM, &oldTerm, nullptr);
        }
        for (int& end : wakePipe) {
            if (end >= 0) ::close(end);
            end = -1;
        }
        shadow = nullptr;
        surface = nullptr;
        window = nullptr;
        connection = -1;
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

    // The window moved or changed its size or mode under a pointer that
    // may not have moved: where it is now, so that the arrow, the
    // cross-hair and a click follow the real place.
    void pointerAgain()
    {
        pumpNeeded = true;
        int x = 0, y = 0;
        if (x11PointerInWindow(window, x, y)) {
            pointerFromWindow(x, y);
            return;
        }
        int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window, &wx, &wy);
        SDL_GetWindowSize(window, &ww, &wh);
        if (connection < 0 && gx >= wx && gy >= wy && gx < wx + ww && gy < wy + wh) pointerFromWindow(gx - wx, gy - wy);
    }

    void warpPointer(int x, int y) override
    {
        if (!window || !width) return;
        int ow = 1, ww = 1;
        const Box r = outputPicture(ow, ww);
        const int wx = int((long long)screenToDisplay(x, r.left, boxWidth(r), width) * ww / ow);
        const int wy = int((long long)screenToDisplay(y, r.top, boxHeight(r), height) * ww / ow);
        SDL_WarpMouseInWindow(window, wx, wy);
        pumpNeeded = true;
    }

    void saveScreen() { saveScreenShot(screen.shownPage); }

    // Alt+Enter: the desktop's full screen through the window manager, or,
    // with none to grant it, the window moved and sized over the display and
    // back, which the X server does at once.
    void toggleFullScreen()
    {
        pumpNeeded = true;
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

    // The clipboard's text as typed, all of it at once: its first characters,
    // as many as the queue has room for, so no key queued before is lost.
    void pasteClipboard()
    {
        pumpNeeded = true;   // the selection's answer is awaited on the connection
        char* text = SDL_GetClipboardText();
        if (!text) return;
        static int codes[256];
        const int n = translateText(text, codes, std::min(256, keyQueueRoom()));
        SDL_free(text);
        for (int i = 0; i < n; ++i) pushKey(codes[i]);
    }

    void handle(const SDL_Event& e)
    {
        eventTaken = true;
        switch (e.type) {
        case SDL_QUIT: stopRequested = 1; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redrawNeeded = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED)
                pointerAgain();
            break;
        case SDL_KEYDOWN: {
            const KeyTranslation t = translateSdlKey(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
            suppressText = 0;
            if (t.action == KeyTranslation::toggleFullScreen && !e.key.repeat) {
                toggleFullScreen();
            } else if (t.action == KeyTranslation::saveScreen && !e.key.repeat) {
                saveScreen();
            } else if (t.action == KeyTranslation::paste) {
                pasteClipboard();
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

    // Takes every pending event; true if there was any.  Keys only while
    // the key queue has room, so that none is dropped: the rest wait with
    // SDL until the program reads, while a close or a change of the window
    // is taken at once.
    bool drain(const bool* readableKnown = nullptr)
    {
        SDL_Event e;
        bool any = false;
        // SDL's pump costs several calls to the system even when nothing
        // came; it is needed when the connection has something to read,
        // or after a call into SDL or Xlib that may have read events
        // into Xlib's queue (a present's sync, a handler's request).  A
        // pump takes all there is, so handling its events needs no other.
        if (pumpNeeded || connection < 0 || (readableKnown ? *readableKnown : readable(connection))) SDL_PumpEvents();
        pumpNeeded = false;
        for (;;) {
            const bool room = keyQueueRoom() >= keyRoomNeeded;
            if (room ? SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0
                     : SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1) <= 0 &&
                           SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_LASTEVENT) <= 0)
                break;
            handle(e);
            any = true;
        }
        stopIfAsked();
        return any;
    }

    static bool readable(int fd)
    {
        pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

    // Waits up to ms (untilEvent: no limit) for an event or a stop signal,
    // taking it and any that follow; at once when there is one already.
    // Just after a drain that found nothing, the connection is not asked
    // again before the wait (unless a call since may have read from it).
    void waitEvents(int ms, bool drained = false)
    {
        if ((!drained || pumpNeeded) && drain()) return;
        if (ms != untilEvent) ms = std::max(ms, 1);
        if (connection < 0) {
            // SDL's own wait does not end for a signal: in slices.
            const double end = ms == untilEvent ? 1e300 : nowMs() + ms;
            for (double left; !stopRequested && (left = end - nowMs()) > 0;)
                if (SDL_WaitEventTimeout(nullptr, int(std::min(left, 10.0) + 0.999))) break;
            drain();
            return;
        }
        pollfd waits[2] = {{connection, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const bool woken = poll(waits, wakePipe[0] >= 0 ? 2 : 1, ms) > 0;
        char bytes[16];
        if (woken && waits[1].revents)
            while (read(wakePipe[0], bytes, sizeof bytes) > 0) {}
        // The poll has said whether the connection has anything: asking
        // again would cost a call.
        const bool arrived = woken && waits[0].revents;
        drain(&arrived);
    }

    // Long work without input points calls this: the window's events are
    // taken (a close arrives as one) and a stop ends the program.
    void checkStop() override
    {
        if (window) drain();
        else stopIfAsked();
    }

    // A close is a normal end; a signal ends the program by its own
    // default action once the window is gone, so the shell sees it.
    void stopIfAsked()
    {
        if (!stopRequested) return;
        std::fflush(stdout);
        std::fflush(stderr);
        const int signal = stopSignal;
        stop();
        if (signal != 0) {
            std::signal(signal, SIG_DFL);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            sigprocmask(SIG_UNBLOCK, &set, nullptr);
            std::raise(signal);
            _exit(128 + signal);
        }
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
    double untilDue() const { return lastSlot > 0 ? lastSlot + periodMs - nowMs() : 0; }

    // The frame, now that it is due: only the pixels that differ from what
    // the display has, all of it after an expose or a change of size.
    void present()
    {
        const double due = lastSlot + periodMs;
        const double slot = lastSlot > 0 && nowMs() - due < periodMs ? due : nowMs();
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
        const uint8_t* page = screen.pixels[screen.shownPage];
        drawn = page;
        if (shown) {   // the page with the arrow over it, where they changed
            for (int i = 0; i < screen.changedCount; ++i) {
                const Box& b = screen.changedBoxes[i];
                const int w = boxWidth(b);
                for (int y = b.top; y <= b.bottom; ++y) {
                    const size_t at = size_t(y) * screenMaxWidth + size_t(b.left);
                    if (w > 16) std::memcpy(frame.data() + at, page + at, size_t(w));
                    else
                        for (int i = 0; i < w; ++i) frame[at + size_t(i)] = page[at + size_t(i)];
                }
            }
            paintPointerArrow<uint8_t>(frame.data(), screenMaxWidth, width, height, pointer.x, pointer.y, 0, 15);
            drawn = frame.data();
        }
        SDL_Surface* target = shadow ? shadow : surface;
        if (x11AwaitImage(shared)) pumpNeeded = true;
        rects.clear();
        if (whole) {
            sent.assign(drawn, drawn + sent.size());
            drawBox(target, {0, 0, width - 1, height - 1});
            const int w = surface->w, h = surface->h, ph = boxHeight(picture);
            const SDL_Rect bars[4] = {{0, 0, w, picture.top},
                                      {0, picture.bottom + 1, w, h - picture.bottom - 1},
                                      {0, picture.top, picture.left, ph},
                                      {picture.right + 1, picture.top, w - picture.right - 1, ph}};
            SDL_FillRects(target, bars, 4, black);
            rects.assign(1, SDL_Rect{0, 0, w, h});
        } else {
            const int n =
                changedRects(drawn, sent.data(), screen.changedBoxes, screen.changedCount, thin, sentRectLimit);
            const Box* boxes = n >= 0 ? thin : screen.changedBoxes;
            for (int i = 0, count = n >= 0 ? n : screen.changedCount; i < count; ++i) {
                const SDL_Rect r = drawBox(target, boxes[i]);
                if (r.w > 0 && r.h > 0) rects.push_back(r);
            }
        }
        long long sentPixels = 0;
        for (SDL_Rect& r : rects) {
            if (shadow) {
                SDL_Rect to = r;
                SDL_BlitSurface(shadow, &r, surface, &to);
            }
            sentPixels += (long long)r.w * r.h;
        }
        // A change of size between taking SDL's surface and now makes it
        // stale: the next present is a whole one.  A put of the shared
        // image waits for nothing, and only what it read may need a pump.
        bool failed = false;
        if (shared.state) {
            if (x11PutImage(shared, rects.data(), int(rects.size()))) pumpNeeded = true;
        } else {
            failed = !rects.empty() && SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size())) != 0;
            pumpNeeded = true;   // its sync may have read events
        }
        if (reportSends)
            std::fprintf(stderr, "%s: present %ld: %lld pixels in %d rectangles, picture %dx%d, at %.3f ms\n",
                         programName(), presents + 1, failed ? 0 : sentPixels, failed ? 0 : int(rects.size()),
                         boxWidth(picture), boxHeight(picture), wallClockMs());
        lastSlot = slot;
        ++presents;
        pixelsSent += failed ? 0 : sentPixels;
        presented();
        redrawNeeded = failed;
        drawnPointerShown = shown;
        drawnPointerX = pointer.x;
        drawnPointerY = pointer.y;
    }

    // Box b of the frame through the palette, scaled onto the target;
    // returns the display rectangle it covers (empty where the picture is
    // too small to show any of it).
    SDL_Rect drawBox(SDL_Surface* target, const Box& b)
    {
        const int pw = boxWidth(picture);
        const int x0 = screenToDisplay(b.left, picture.left, pw, width);
        const int x1 = screenToDisplay(b.right + 1, picture.left, pw, width);
        const int y0 = firstRowOf[size_t(b.top)];
        if (x1 <= x0) return {};
        const int n = boxWidth(b), span = x1 - x0;
        row.resize(size_t(n));
        uint8_t* pixels = static_cast<uint8_t*>(target->pixels);
        const int* columns = columnOf.data() + (x0 - picture.left);
        int next = y0;
        for (int y = b.top; y <= b.bottom; ++y) {
            const int first = next;
            next = firstRowOf[size_t(y) + 1];
            if (next <= first) continue;   // no display row shows this one
            const uint8_t* src = drawn + size_t(y) * screenMaxWidth + size_t(b.left);
            for (int i = 0; i < n; ++i) row[size_t(i)] = colours[src[i] & 15];
            uint32_t* out = reinterpret_cast<uint32_t*>(pixels + size_t(first) * size_t(target->pitch)) + x0;
            // A thin rectangle's rows are a cache line each, a row apart:
            // fetched ahead, as no prefetcher follows a stride past a page.
            if (span <= 16) {
                const size_t ahead = size_t(target->pitch) * prefetchRows;
                __builtin_prefetch(reinterpret_cast<const char*>(out) + ahead, 1);
                __builtin_prefetch(reinterpret_cast<const char*>(out) + ahead + target->pitch, 1);
            }
            switch (wideBy) {   // the common scales unrolled: most of a present's time is here
            case 1:
                for (int i = 0; i < n; ++i) out[i] = row[size_t(i)];
                break;
            case 2: widen<2>(row.data(), n, out); break;
            case 3: widen<3>(row.data(), n, out); break;
            case 4: widen<4>(row.data(), n, out); break;
            default:
                for (int i = 0; i < span; ++i) out[i] = row[size_t(columns[i] - b.left)];
            }
            for (int dy = first + 1; dy < next; ++dy) {
                uint32_t* copy = reinterpret_cast<uint32_t*>(pixels + size_t(dy) * size_t(target->pitch)) + x0;
                if (span > 8) std::memcpy(copy, out, size_t(span) * 4);
                else   // a thin rectangle's row: fewer bytes than a call costs
                    for (int i = 0; i < span; ++i) copy[i] = out[i];
            }
        }
        if (next <= y0) return {};
        return {x0, y0, span, next - y0};
    }

    // An input point.  Keys come first: every key queued is read before a
    // frame is presented, so a burst (typing by a tool, a fast typist)
    // costs one frame, not one a key.  A frame is presented when its slot
    // comes; with nothing to do the point sleeps until an event comes.
    void pump(PumpPoint where) override
    {
        if (!window) {
            stopIfAsked();
            return;
        }
        drain();
        pointsSinceKeyPoint = where == PumpPoint::MouseRead || where == PumpPoint::Pause
                                  ? std::min(pointsSinceKeyPoint + 1, ShowBurst::points)
                                  : 0;
        // An event taken here, or while the previous point waited: the
        // program has not seen it yet (a wheel notch that came at the key
        // test is read at the mouse read after it).
        const bool input = eventTaken;
        eventTaken = false;
        const bool showsPending = showBurst.pending(where);
        const bool acting = keyTaken.since();
        if (keyNext(where)) return;
        if (presentNeeded()) {
            presentInSlot(where);
            return;
        }
        // The program acting on a key, or undoing cross-hair hides, goes on
        // at once: its drawing follows in the next frame.
        if (input || showsPending || acting) return;
        waitEvents(buttons ? heldWaitMs : wakePipe[0] >= 0 || connection < 0 ? untilEvent : idleWaitMs, true);
        if (!keyNext(where) && presentNeeded()) presentInSlot(where);
    }

    // A key the program is to read now: at a key point, or at a mouse read
    // of a poll pass (its key test follows), but not at one of a drag,
    // which reads no keys and waits as ever.  Keys that keep coming faster
    // than they are read still let a frame through every keyFrameMs.
    bool keyNext(PumpPoint where) const
    {
        return keyQueued() && (where != PumpPoint::MouseRead || pointsSinceKeyPoint < ShowBurst::points) &&
               !(presentNeeded() && lastSlot > 0 && nowMs() - lastSlot > keyFrameMs);
    }

    // Waits for the frame's slot, taking events, and presents; a key that
    // comes meanwhile is read first.  It follows a drain.
    void presentInSlot(PumpPoint where)
    {
        for (double left; (left = untilDue()) > 0;) {
            waitEvents(int(left + 0.999), true);
            if (keyNext(where)) return;
        }
        present();
    }

    void pause(int microseconds) override
    {
        const double end = nowMs() + microseconds / 1000.0;
        if (!window) {
            SDL_Delay(Uint32(microseconds / 1000));
            return;
        }
        drain();
        for (double left; (left = end - nowMs()) > 0;) {
            if (presentNeeded() && untilDue() <= 0) present();
            waitEvents(int((presentNeeded() ? std::min(left, untilDue()) : left) + 0.999));
        }
        if (presentNeeded() && untilDue() <= 0) present();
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
