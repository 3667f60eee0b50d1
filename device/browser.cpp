// browser.cpp - the browser backend: the screen model on the page's canvas,
// keyboard, mouse and wheel from the page's events.  Emscripten stays in
// here.
#include "browser.h"
#include "arrow.h"
#include "backend.h"
#include "keytable.h"
#include "screen.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>

namespace {

// An input point with nothing new waits for input; any event ends the wait
// at once.  Only a held button has the programs act with time alone (held
// bands and zoom regions), and a frame still to be put means the program
// is at work: then the wait is a frame at most (the frame ends it too),
// else the page wakes seldom.
constexpr int idleWaitMs = 100;
constexpr int activeWaitMs = 16;
constexpr int busyYieldMs = 8;   // passes that run without waiting still let the page in this often
// A smooth wheel (touchpad) rolls in pixels: this many CSS pixels are one
// notch, about what a mouse wheel's notch scrolls.
constexpr double wheelNotchPixels = 100;

// The page's own JavaScript, laid out as JavaScript.
// clang-format off
// The canvas's drawing buffer takes the mode's size.
EM_JS(void, sizeCanvas, (int width, int height), {
    const canvas = document.getElementById('screen');
    canvas.width = width;
    canvas.height = height;
});

EM_JS(void, putFrame, (const uint32_t* rgba, int width, int height), {
    const canvas = document.getElementById('screen');
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    Module.funcplotFrames = (Module.funcplotFrames || 0) + 1;
    if (!Module.funcplotFirstFrame) Module.funcplotFirstFrame = performance.now();
});

// The canvas's place on the page: left, top, width, height in CSS pixels.
EM_JS(void, canvasRect, (double* out), {
    const r = document.getElementById('screen').getBoundingClientRect();
    HEAPF64.set([r.left, r.top, r.width, r.height], out >> 3);
});

EM_JS(void, toggleFullScreen, (), {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
});

// Waits up to ms, or until wakeWaiter() is called by an input event.
EM_ASYNC_JS(void, waitForInput, (int ms), {
    await new Promise((resolve) => {
        const done = () => {
            clearTimeout(timer);
            Module.funcplotWake = null;
            resolve();
        };
        const timer = setTimeout(done, ms);
        Module.funcplotWake = done;
    });
});

EM_JS(void, wakeWaiter, (), {
    if (Module.funcplotWake) Module.funcplotWake();
});

// The program has left the graphics screen: its end, for the page (the
// runtime's own exit is not reported once main has waited).
EM_JS(void, screenClosed, (), {
    if (Module.onScreenClosed) Module.onScreenClosed();
});
// clang-format on

uint32_t rgba[screenMaxWidth * screenMaxHeight];
uint32_t paletteRgba[16];   // the palette as RGBA bytes in a little-endian word

struct Browser final : Backend {
    bool opened = false, listening = false;
    int width = 0, height = 0;
    long frameRequest = 0;   // pending animation frame, 0: none
    bool drawnPointerShown = false;
    int drawnPointerX = -1, drawnPointerY = -1;
    bool modeChanged = false;
    int buttons = 0;   // pressed on the canvas and not released since
    ShowBurst showBurst;
    KeyTaken keyTaken;
    bool inputArrived = false;   // an event came since the previous input point
    double wheelPixels = 0;      // a smooth wheel's rolling short of a notch, as deltaY (away negative)
    double lastYield = 0;

    // The canvas takes the mode's size; the page's events are listened to.
    bool open(int w, int h, int, char*, int) override
    {
        for (int i = 0; i < 16; ++i) {
            const uint32_t c = paletteRgb[i];
            paletteRgba[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
        width = w;
        height = h;
        sizeCanvas(w, h);
        opened = true;
        modeChanged = true;
        if (!listening) listen();
        return true;
    }

    // The last frame is put, the events stop and the page hears of the end.
    void close() override
    {
        if (frameRequest) emscripten_cancel_animation_frame(frameRequest);
        frameRequest = 0;
        if (presentNeeded()) present();
        emscripten_html5_remove_all_event_listeners();
        listening = false;
        opened = false;
        screenClosed();
    }

    // Keys anywhere in the document; a press and the wheel only on the
    // canvas, the rest of a drag anywhere.
    void listen()
    {
        const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
        emscripten_set_keydown_callback(doc, this, true, onKey);
        emscripten_set_mousedown_callback("#screen", this, true, onMouse);
        emscripten_set_mousemove_callback(doc, this, true, onMouse);
        emscripten_set_mouseup_callback(doc, this, true, onMouse);
        emscripten_set_wheel_callback("#screen", this, true, onWheel);
        listening = true;
    }

    // Any input: a frame if it shows, and the program woken.
    static void inputCame(Browser& b)
    {
        b.inputArrived = true;
        b.scheduleFrame();
        wakeWaiter();
    }

    // A key press through the shared table; taken keys keep the browser's
    // own meaning from happening (scrolling, focus moves).
    static EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* data)
    {
        Browser& b = *static_cast<Browser*>(data);
        const int mods = (e->shiftKey ? keyShift : 0) | (e->ctrlKey ? keyCtrl : 0) | (e->altKey ? keyAlt : 0);
        if (e->metaKey) return EM_FALSE;
        const KeyTranslation t = translateBrowserKey(e->code, e->key, mods);
        switch (t.action) {
        case KeyTranslation::keys:
            pushKeys(t.codes, t.count);
            inputCame(b);
            return EM_TRUE;
        case KeyTranslation::toggleFullScreen:
            if (!e->repeat) toggleFullScreen();
            return EM_TRUE;
        default: return EM_FALSE;
        }
    }

    // A press, move or release: the pixel under the pointer and the buttons.
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data)
    {
        Browser& b = *static_cast<Browser*>(data);
        // DOM buttons 0 left, 1 middle, 2 right; ours bit 0 left, 1 right, 2 middle.
        constexpr int bitOf[3] = {1, 4, 2};
        const int bit = e->button >= 0 && e->button < 3 ? bitOf[e->button] : 0;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) b.buttons |= bit;
        else if (type == EMSCRIPTEN_EVENT_MOUSEUP) b.buttons &= ~bit;
        else b.buttons &= e->buttons;   // released where we did not see it (DOM bits are ours)
        double r[4];                    // whole CSS pixels: the page places the canvas so
        canvasRect(r);
        if (b.width)
            setPointerPosition(displayToScreen(e->clientX, int(std::lround(r[0])), int(std::lround(r[2])), b.width),
                               displayToScreen(e->clientY, int(std::lround(r[1])), int(std::lround(r[3])), b.height));
        setPointerButtons(b.buttons);
        inputCame(b);
        return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }

    // The wheel in notches: each event of a wheel that counts lines or
    // pages is one, a smooth wheel's pixels add up to them.  Taken, it does
    // not scroll the page; Ctrl+wheel (and a touchpad's pinch) stays the
    // browser's zoom, sideways rolling the browser's too.
    static EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void* data)
    {
        Browser& b = *static_cast<Browser*>(data);
        if (e->mouse.ctrlKey || e->deltaY == 0) return EM_FALSE;
        int toward = e->deltaY > 0 ? 1 : -1;
        if (e->deltaMode == DOM_DELTA_PIXEL) {
            if ((b.wheelPixels < 0) != (e->deltaY < 0)) b.wheelPixels = 0;   // turned back: afresh
            b.wheelPixels += e->deltaY;
            toward = int(b.wheelPixels / wheelNotchPixels);
            b.wheelPixels -= toward * wheelNotchPixels;
        }
        if (toward != 0) {
            addWheelNotches(-toward);
            inputCame(b);
        }
        return EM_TRUE;
    }

    // True when the canvas no longer shows the screen and pointer.
    bool presentNeeded() const
    {
        if (!opened) return false;
        const bool shown = pointerShown();
        return screen.changed || modeChanged || shown != drawnPointerShown ||
               (shown && (pointer.x != drawnPointerX || pointer.y != drawnPointerY));
    }

    // The animation frame: the screen put, a waiting program woken.
    static EM_BOOL onFrame(double, void* data)
    {
        Browser& b = *static_cast<Browser*>(data);
        b.frameRequest = 0;
        if (b.presentNeeded()) b.present();
        wakeWaiter();
        return EM_FALSE;
    }

    // At most one animation frame asked for at a time, only for a change.
    void scheduleFrame()
    {
        if (!frameRequest && presentNeeded()) frameRequest = emscripten_request_animation_frame(onFrame, this);
    }

    // The shown page through the palette, the arrow over it, onto the canvas.
    void present()
    {
        const int page = screen.shownPage;
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = &screen.pixels[page][y * screenMaxWidth];
            uint32_t* dst = &rgba[y * width];
            for (int x = 0; x < width; ++x) dst[x] = paletteRgba[src[x] & 15];
        }
        const bool shown = pointerShown();
        if (shown) drawPointerArrow(rgba, width, height, pointer.x, pointer.y);
        putFrame(rgba, width, height);
        presented();   // the whole canvas is put anyway
        modeChanged = false;
        drawnPointerShown = shown;
        drawnPointerX = pointer.x;
        drawnPointerY = pointer.y;
    }

    // The browser runs (events, frames) for up to ms.
    void yieldFor(int ms)
    {
        waitForInput(ms);
        lastYield = emscripten_performance_now();
    }

    // An input point: returns at once while the program has something to
    // do, else waits for input.
    void pump(PumpPoint where) override
    {
        scheduleFrame();
        // A queued key is there to be read; shows still undoing hides keep
        // the passes going.
        const bool showsPending = showBurst.pending(where);
        const bool acting = keyTaken.since();
        // Input that woke an earlier point is read at this one without a wait,
        // as the window reads its drained events.
        const bool busy = keyQueued() || showsPending || acting || inputArrived;
        inputArrived = false;
        if (busy && emscripten_performance_now() - lastYield < busyYieldMs) return;
        const bool active = frameRequest || (pointer.buttons && where != PumpPoint::ReadKey);
        yieldFor(busy ? 0 : active ? activeWaitMs : idleWaitMs);
    }

    // A page cannot move the host pointer: the arrow shows the new place.
    void warpPointer(int, int) override { scheduleFrame(); }

    // The whole pause in the browser's hands: frames and events go on.
    void pause(int microseconds) override
    {
        scheduleFrame();
        emscripten_sleep(unsigned((microseconds + 999) / 1000));
        lastYield = emscripten_performance_now();
    }
};

Browser& theBrowser()
{
    static Browser b;
    return b;
}

}   // namespace

void useBrowserBackend() { setBackend(&theBrowser()); }
