// browser.cpp - the browser backend: the screen model on the page's canvas,
// keyboard, mouse and wheel from the page's events.  Emscripten stays in
// here.
#include "browser.h"
#include "arrow.h"
#include "backend.h"
#include "keycodes.h"
#include "pacing.h"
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
// else nothing is due and only the next event ends it: an idle page sleeps.
constexpr int idleWait = -1;
constexpr int activeWaitMs = 16;
constexpr int busyYieldMs = 8;   // passes that run without waiting still let the page in this often
// A smooth wheel (touchpad) rolls in pixels: this many CSS pixels are one
// notch, about what a mouse wheel's notch scrolls.
constexpr double wheelNotchPixels = 100;
// Two fingers moving apart or together by this ratio are one notch.
constexpr double pinchRatio = 1.25;
// A link's formula is cut here before it is typed: the key queue holds it
// with its Enter whatever the line's limit.
constexpr int linkCharacters = 200;
// The text field's keys go into an empty queue this many at a time, well
// inside it: the line's limit is reached within one go.
constexpr int typingChunk = 64;
// A line being typed is emptied with this many Backspaces: the longest limit.
constexpr int lineCharacters = 60;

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
    if (!Module.funcplotFirstFrame) {
        Module.funcplotFirstFrame = performance.now();
        if (Module.onFirstFrame) Module.onFirstFrame();
    }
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

// Waits up to ms (below 0: with no limit), or until wakeWaiter() is called
// by an input event.
EM_ASYNC_JS(void, waitForInput, (int ms), {
    await new Promise((resolve) => {
        const done = () => {
            clearTimeout(timer);
            Module.funcplotWake = null;
            resolve();
        };
        const timer = ms >= 0 ? setTimeout(done, ms) : 0;
        Module.funcplotWake = done;
    });
});

EM_JS(void, wakeWaiter, (), {
    if (Module.funcplotWake) Module.funcplotWake();
});

// Pointer events for mouse, pen and touch alike, on the canvas and, for the
// rest of a drag, anywhere.  A touch is the left button held at the
// finger; a second finger ends it and pinches: each change of the fingers'
// distance by pinchRatio is a wheel notch.  Coordinates go to the backend
// as CSS pixels.
EM_JS(void, listenPointers, (double pinchRatio), {
    const canvas = document.getElementById('screen');
    const touches = new Map();   // touch pointers down: id -> [x, y]
    let pinchBase = 0;           // the fingers' distance at the last notch, 0: no pinch
    const spread = () => {
        const [a, b] = [...touches.values()];
        return Math.hypot(a[0] - b[0], a[1] - b[1]);
    };
    const send = (kind, e) => _funcplotPointer(kind, e.button, e.buttons, e.clientX, e.clientY,
                                               e.pointerType === 'touch' ? 1 : 0);
    canvas.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        if (e.pointerType !== 'touch') {
            canvas.focus({preventScroll: true});   // a finger keeps the soft keyboard's field
            return send(0, e);
        }
        canvas.setPointerCapture(e.pointerId);
        touches.set(e.pointerId, [e.clientX, e.clientY]);
        if (touches.size === 1 && !pinchBase) return send(0, e);
        if (touches.size === 2) {
            _funcplotPointer(2, 0, 0, e.clientX, e.clientY, 1);   // the first finger lets go where it is
            pinchBase = Math.max(1, spread());
        }
    });
    document.addEventListener('pointermove', (e) => {
        if (e.pointerType !== 'touch') return send(1, e);
        if (!touches.has(e.pointerId)) return;
        touches.set(e.pointerId, [e.clientX, e.clientY]);
        if (!pinchBase) return send(1, e);
        if (touches.size !== 2) return;
        const ratio = spread() / pinchBase;
        if (ratio >= pinchRatio || ratio <= 1 / pinchRatio) {
            _funcplotPinch(ratio > 1 ? 1 : -1);
            pinchBase = spread();
        }
    });
    const up = (e) => {
        if (e.pointerType !== 'touch') return send(2, e);
        if (!touches.delete(e.pointerId)) return;
        if (!pinchBase) send(2, e);
        if (touches.size === 0) pinchBase = 0;
    };
    document.addEventListener('pointerup', up);
    document.addEventListener('pointercancel', up);
});

// The page's text field takes the soft keyboard and pastes: what it
// receives becomes keys and the field is emptied again, so the program's
// line stays the only text.  Deletion is Backspace, a line break Enter;
// text still being composed waits for the composition's end.  The field's
// keys wait in their own line (code points, a key as its codes) and reach
// the program as it reads them, as if typed: a paste longer than the key
// queue loses nothing to it, and keys pressed meanwhile come after it.  The
// on-page keys (data-keys: one or two codes) type theirs, repeating while
// held.
EM_JS(void, listenTyping, (), {
    const field = document.getElementById('typing');
    const waiting = [];
    Module.funcplotFeedTyping = (most) => {
        for (const c of waiting.splice(0, most)) {
            if (Array.isArray(c)) _funcplotKeysNow(c[0], c[1], c[2]);
            else _funcplotCharacter(c);
        }
        return waiting.length;
    };
    Module.funcplotBehindTyping = (codes) => waiting.push(codes);
    Module.funcplotTypeText = (text) => {
        for (const c of text) waiting.push(c.codePointAt(0));
        _funcplotTyped();
    };
    // A paste outside the field (a desktop's canvas has the focus) is typed
    // as the field's.
    document.addEventListener('paste', (e) => {
        if (field && e.target === field) return;
        e.preventDefault();
        Module.funcplotTypeText(e.clipboardData ? e.clipboardData.getData('text') : "");
    });
    const typed = (code) => {
        waiting.push([code, 0, 1]);
        _funcplotTyped();
    };
    if (field) {
        const take = () => {
            const text = field.value;
            field.value = "";
            for (const c of text) waiting.push(c.codePointAt(0));
            _funcplotTyped();
        };
        field.addEventListener('beforeinput', (e) => {
            if (e.inputType.startsWith('delete') && field.value === "") {
                e.preventDefault();
                typed(8);
            } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
                e.preventDefault();
                take();
                typed(13);
            }
        });
        field.addEventListener('input', (e) => { if (!e.isComposing) take(); });
        field.addEventListener('compositionend', take);
    }
    for (const button of document.querySelectorAll('[data-keys]')) {
        const codes = button.dataset.keys.split(' ').map(Number);
        let timer = 0;
        const type = () => _funcplotKeys(codes[0], codes[1] || 0, codes.length);
        const stop = () => { clearTimeout(timer); timer = 0; };
        button.addEventListener('pointerdown', (e) => {
            e.preventDefault();   // the field keeps the focus, the soft keyboard stays
            stop();
            type();
            if (button.dataset.repeat !== undefined) {
                const again = () => { type(); timer = setTimeout(again, 100); };
                timer = setTimeout(again, 400);
            }
        });
        for (const end of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(end, stop);
        button.addEventListener('contextmenu', (e) => e.preventDefault());
    }
});

// Up to `most` of the field's waiting keys into the queue; true while more wait.
EM_JS(bool, feedTyping, (int most), {
    return Module.funcplotFeedTyping(most) > 0;
});

// A key goes in behind the text field's waiting keys.
EM_JS(void, behindTyping, (int first, int second, int count), {
    Module.funcplotBehindTyping([first, second, count]);
});

// A link's formula, #f=TEXT (percent-encoded): typed with Enter, at the
// start and whenever the fragment changes (the address bar, location.hash;
// the page's own replaceState fires no hashchange), behind the text
// field's waiting keys.  Every character goes through the key table's
// translation, one the line cannot take to be refused with its reason; the
// line itself stops at its limit.
EM_JS(void, typeLinkFormula, (int maxCharacters, int listen), {
    const type = (first) => {
        const m = /^#f=(.*)$/.exec(location.hash);
        if (!m) return;
        let text = "";
        try { text = decodeURIComponent(m[1]); } catch (e) { return; }
        _funcplotLinkStarts(first);
        Module.funcplotTypeText([...text].slice(0, maxCharacters).join(""));
        _funcplotKeys(13, 0, 1);
    };
    type(1);
    if (listen) window.addEventListener('hashchange', () => type(0));
});

// The address holds a link to the formula shown.
EM_JS(void, replaceAddressFormula, (const char* text), {
    const link = '#f=' + encodeURIComponent(UTF8ToString(text));
    if (location.hash !== link) history.replaceState(null, "", link);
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
    bool opened = false, listening = false, pointersListened = false;
    int width = 0, height = 0;
    long frameRequest = 0;   // pending animation frame, 0: none
    bool drawnPointerShown = false;
    bool touching = false;   // the last pointer input was a touch: no arrow is drawn
    int drawnPointerX = -1, drawnPointerY = -1;
    bool modeChanged = false;
    bool linkTyped = false;
    bool typing = false;   // the formula line is being typed
    int buttons = 0;       // pressed on the canvas and not released since
    ShowBurst showBurst;
    KeyTaken keyTaken;
    bool inputArrived = false;   // an event came since the previous input point
    bool typingWaits = false;    // the text field's keys are not all in the queue yet
    double wheelPixels = 0;      // a smooth wheel's rolling short of a notch, as deltaY (away negative)
    double lastYield = 0;

    // The canvas takes the mode's size; the page's events are listened to.
    bool open(int w, int h, int) override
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
        if (!linkTyped) typeLinkFormula(linkCharacters, 1);
        linkTyped = true;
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
        emscripten_set_wheel_callback("#screen", this, true, onWheel);
        if (!pointersListened) {   // plain listeners: they stay for a next mode
            listenPointers(pinchRatio);
            listenTyping();
        }
        pointersListened = listening = true;
    }

    // Any input: a frame if it shows, and the program woken.
    void inputCame()
    {
        inputArrived = true;
        scheduleFrame();
        wakeWaiter();
    }

    // The text field's waiting keys, the next of them once the program has
    // read all before.
    void feedTyped()
    {
        if (typingWaits && !keyQueued()) typingWaits = feedTyping(typingChunk);
    }

    // A key of one or two codes, in its turn after the text field's.
    void typeKey(int first, int second, int count)
    {
        if (typingWaits) behindTyping(first, second, count);
        else {
            const int codes[2] = {first, second};
            if (!pushKeys(codes, count)) return;
        }
        inputCame();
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
        case KeyTranslation::keys: b.typeKey(t.codes[0], t.count == 2 ? t.codes[1] : 0, t.count); return EM_TRUE;
        case KeyTranslation::toggleFullScreen:
            if (!e->repeat) toggleFullScreen();
            return EM_TRUE;
        default: return EM_FALSE;
        }
    }

    // A pointer's press (kind 0), move (1) or release (2) at CSS pixel
    // (clientX, clientY): the pixel under it and the buttons pressed on the
    // canvas.  A touch is the left button.
    void pointerEvent(int kind, int button, int domButtons, double clientX, double clientY, bool touch)
    {
        if (!opened) return;
        // DOM buttons 0 left, 1 middle, 2 right; ours bit 0 left, 1 right, 2 middle (DOM's bits).
        constexpr int bitOf[3] = {1, 4, 2};
        const int bit = touch ? 1 : button >= 0 && button < 3 ? bitOf[button] : 0;
        if (kind == 0) buttons |= bit;
        else if (kind == 2) buttons &= touch ? 0 : ~bit;
        else if (!touch) buttons &= domButtons;   // released where we did not see it
        // In device pixels, which a finger on a phone reaches finer than CSS
        // pixels: every picture pixel even where the picture is shown smaller.
        // At 1 device pixel per CSS pixel a pointer anywhere inside CSS pixel v
        // reads v, as a mouse event's whole position did.
        const double ratio = emscripten_get_device_pixel_ratio();
        double r[4];
        canvasRect(r);
        const auto toScreen = [ratio](double client, double start, double length, int size) {
            return displayToScreen(static_cast<long long>(std::floor(client * ratio)), int(std::lround(start * ratio)),
                                   int(std::lround(length * ratio)), size);
        };
        setPointerPosition(toScreen(clientX, r[0], r[2], width), toScreen(clientY, r[1], r[3], height));
        setPointerButtons(buttons);
        touching = touch;
        inputCame();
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
            b.inputCame();
        }
        return EM_TRUE;
    }

    // A finger needs no arrow under it.
    bool arrowShown() const { return pointerShown() && !touching; }

    // True when the canvas no longer shows the screen and pointer.
    bool presentNeeded() const
    {
        if (!opened) return false;
        const bool shown = arrowShown();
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
        const bool shown = arrowShown();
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
        feedTyped();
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
        yieldFor(busy ? 0 : active ? activeWaitMs : idleWait);
    }

    // A new link's formula replaces the line being typed, or the formula
    // shown as Enter (NEW) would.
    void linkStarts(bool first)
    {
        if (first) return;   // typed ahead of the first prompt
        if (!typing) {
            typeKey(keyEnter, 0, 1);
            return;
        }
        typeKey(keyExtended, scanEnd, 2);
        for (int i = 0; i < lineCharacters; ++i) typeKey(keyBackspace, 0, 1);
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

// The page's input, from listenPointers and listenTyping.
extern "C" {
EMSCRIPTEN_KEEPALIVE void funcplotPointer(int kind, int button, int buttons, double x, double y, int touch)
{
    theBrowser().pointerEvent(kind, button, buttons, x, y, touch != 0);
}

EMSCRIPTEN_KEEPALIVE void funcplotPinch(int notches)
{
    addWheelNotches(notches);
    theBrowser().inputCame();
}

// One character as text typed, a Unicode code point, as the line spells it.
EMSCRIPTEN_KEEPALIVE void funcplotCharacter(int codePoint)
{
    if (codePoint <= 0 || codePoint > 0x10FFFF) return;
    int codes[2];
    const int n = characterCodes(unsigned(codePoint), codes);
    for (int i = 0; i < n; ++i) pushKey(codes[i]);
    theBrowser().inputCame();
}

// A link's formula is about to be typed.
EMSCRIPTEN_KEEPALIVE void funcplotLinkStarts(int first) { theBrowser().linkStarts(first != 0); }

// The text field has keys waiting (listenTyping).
EMSCRIPTEN_KEEPALIVE void funcplotTyped()
{
    Browser& b = theBrowser();
    b.typingWaits = true;
    b.feedTyped();
    b.inputCame();
}

// A key of one or two codes (0 then a scan code for an extended key), in
// its turn; Now: into the queue at once.
EMSCRIPTEN_KEEPALIVE void funcplotKeys(int first, int second, int count) { theBrowser().typeKey(first, second, count); }

EMSCRIPTEN_KEEPALIVE void funcplotKeysNow(int first, int second, int count)
{
    const int codes[2] = {first, second};
    if (pushKeys(codes, count)) theBrowser().inputCame();
}
}

void useBrowserBackend() { setBackend(&theBrowser()); }
void showFormulaInAddress(const char* text)
{
    theBrowser().typing = text == nullptr;
    if (text) replaceAddressFormula(text);
}
