// devicedemo - exercises the window backend for measurements and the window test.
//   devicedemo idle             draws once, then polls keys and mouse (Esc ends)
//   devicedemo spin [SECONDS]   changes the screen every pass, prints frames per second
//                               and the pixels each sent
//   devicedemo first            prints the time from process start to the first frame
//   devicedemo pause            times shortPause
//   devicedemo pointer [HIDES]  hides the pointer HIDES times (default 300), then
//                               makes poll passes that each show it once, as the
//                               cross-hair does outside the plot; prints the time
//                               to the frame that shows it again
//   devicedemo frame PNG [16]   draws a known frame, writes the framebuffer to PNG,
//                               prints "ready", then reports keys and mouse until Esc
#include "device.h"
#include "screen.h"
#include "window.h"
#include "headless.h"
#include "keycodes.h"
#include "streams.h"
#include "pngpaths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Seconds since the kernel started this process.
double processAge()
{
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    // Field 22, starttime; the text after ')' begins with field 3.
    int field = 2;
    for (const char* q = p + 1; *q; ++q)
        if (*q == ' ' && ++field == 22) {
            start = std::strtoull(q + 1, nullptr, 10);
            break;
        }
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec * 1e-9 - double(start) / double(sysconf(_SC_CLK_TCK));
}

void drawFrame()
{
    setColour(3);
    rectangleOutline(20, 20, 490, 430);
    floodFill(12, 12, 3);
    setColour(7);
    rectangleOutline(10, 10, 500, 440);
    floodFill(1, 1, 7);
    setColour(9);
    moveTo(30, 400);
    lineTo(480, 40);
    setColour(14);
    rectangleOutline(520, 100, 630, 200);
    setColour(12);
    floodFill(521, 101, 14);
    setTextPosition(4, 65);
    outText("X Hello VGA");
    setTextPosition(screen.textRows - 1, 3);
    consolePrintf("y=%s", "sin(x)/x 0123456789");
}

bool escPressed()
{
    while (keyWaiting())
        if (readKey() == keyEscape) return true;
    return false;
}

int idle()
{
    setVideoMode(18);
    drawFrame();
    resetMouse();
    setMouseRanges(0, 0, 640, 480);
    showPointer();
    for (;;) {
        if (escPressed()) break;
        readMouseState();
    }
    setVideoMode(-1);
    return 0;
}

int spin(double seconds)
{
    setVideoMode(18);
    drawFrame();
    const Clock::time_point t0 = Clock::now();
    const long p0 = windowPresents();
    const long long sent0 = windowPixelsSent();
    long passes = 0;
    while (secondsSince(t0) < seconds) {
        setColour(int(passes % 15) + 1);
        rectangleOutline(100, 100, 300, 200);
        if (escPressed()) break;
        readMouseState();
        ++passes;
    }
    const double t = secondsSince(t0);
    const long frames = windowPresents() - p0;
    std::printf("spin: %ld passes, %ld frames in %.2f s: %.1f frames per second, %lld pixels sent per frame\n", passes,
                frames, t, double(frames) / t, frames > 0 ? (windowPixelsSent() - sent0) / frames : 0);
    setVideoMode(-1);
    return 0;
}

int first()
{
    const double atMain = processAge();
    const Clock::time_point t0 = Clock::now();
    setVideoMode(18);
    drawFrame();
    while (windowPresents() == 0) keyWaiting();
    std::printf("first frame: %.3f s after process start (%.3f s after main)\n", processAge(), secondsSince(t0));
    std::printf("process age at main: %.3f s\n", atMain);
    setVideoMode(-1);
    return 0;
}

int pointerBack(int hides)
{
    setVideoMode(18);
    drawFrame();
    resetMouse();
    showPointer();
    keyWaiting();   // presents the frame with the pointer
    for (int i = 0; i < hides; ++i) hidePointer();
    keyWaiting();   // and the one without
    // Timed from the first show, as from the pass that sees the mouse leave
    // (its move ends the pass's waits at once).
    showPointer();
    const long before = windowPresents();
    const Clock::time_point t0 = Clock::now();
    int passes = 1;
    while (!pointerShown() || windowPresents() == before) {
        keyWaiting();
        readMouseState();
        showPointer();
        ++passes;
    }
    std::printf("pointer back: %.1f ms after %d hides (%d passes)\n", secondsSince(t0) * 1000, hides, passes);
    setVideoMode(-1);
    return 0;
}

int timePause()
{
    setVideoMode(18);
    drawFrame();
    keyWaiting();
    for (int i = 0; i < 4; ++i) {
        setColour(i + 1);
        rectangleOutline(100, 100, 300, 200);   // a change to present first, as a sunken button
        const Clock::time_point t0 = Clock::now();
        shortPause();
        std::printf("shortPause: %.1f ms\n", secondsSince(t0) * 1000);
    }
    setVideoMode(-1);
    return 0;
}

int frame(const char* path, int mode)
{
    setVideoMode(mode);
    drawFrame();
    if (!writeScreenPng(path)) return 1;
    setMouseRanges(0, 0, videoWidth(), videoHeight());
    keyWaiting();   // presents
    std::printf("ready\n");
    std::fflush(stdout);
    // Then reports what arrives, for the test to compare.
    const Clock::time_point t0 = Clock::now();
    int lastX = -1, lastY = -1, lastButtons = -1;
    while (secondsSince(t0) < 60) {
        if (keyWaiting()) {
            const int k = readKey();
            std::printf("key %d\n", k);
            std::fflush(stdout);
            if (k == keyEscape) break;
        }
        readMouseState();
        if (mouseX != lastX || mouseY != lastY || mouseButtons != lastButtons) {
            lastX = mouseX, lastY = mouseY, lastButtons = mouseButtons;
            std::printf("mouse %d %d %d\n", lastX, lastY, lastButtons);
            std::fflush(stdout);
        }
    }
    setVideoMode(-1);
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    setProgramName("devicedemo");
    useWindowBackend();
    const char* what = argc > 1 ? argv[1] : "idle";
    if (!std::strcmp(what, "idle")) return idle();
    if (!std::strcmp(what, "spin")) return spin(argc > 2 ? std::atof(argv[2]) : 5);
    if (!std::strcmp(what, "first")) return first();
    if (!std::strcmp(what, "pause")) return timePause();
    if (!std::strcmp(what, "pointer")) return pointerBack(argc > 2 ? std::atoi(argv[2]) : 300);
    if (!std::strcmp(what, "frame") && argc > 2) return frame(argv[2], argc > 3 ? std::atoi(argv[3]) : 18);
    std::fprintf(stderr,
                 "usage: devicedemo idle | spin [SECONDS] | first | pause | pointer [HIDES] | frame PNG [16]\n");
    return 2;
}
