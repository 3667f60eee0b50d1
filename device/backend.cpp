// backend.cpp - which backend the device operations talk to, and the
// pointer mapping of a scaled picture.
#include "backend.h"
#include "device.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// What a program that installed no backend talks to: it can show nothing
// and will never get input, so it ends at once, saying why.
struct NoBackend final : Backend {
    static void sayWhy() { std::fputs("cannot open the graphics screen: no screen backend is installed\n", stderr); }
    bool open(int, int, int) override
    {
        sayWhy();
        return false;
    }
    void close() override {}
    void pump(PumpPoint) override
    {
        sayWhy();
        std::exit(3);
    }
    void warpPointer(int, int) override {}
    void pause(int) override { pump(PumpPoint::Pause); }
};

NoBackend noBackend;
Backend* installed = nullptr;

}   // namespace

void setBackend(Backend* backend) { installed = backend; }
Backend& currentBackend() { return installed ? *installed : noBackend; }

long long Backend::milliseconds()
{
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int displayToScreen(long long v, int origin, int extent, int size)
{
    // Doubling keeps the half pixel in integers: with origin 0, extent 1280 and size 640, v = 3
    // gives 4480 / 2560, so 1. Division truncates towards zero, hence the correction that makes v
    // = -1 give -1.
    const long long num = (2 * (v - origin) + 1) * size, den = 2LL * (extent > 0 ? extent : 1);
    const long long q = num / den - (num % den < 0 ? 1 : 0);   // floor
    return int(q < -32768 ? -32768 : q > 32767 ? 32767 : q);
}

int screenToDisplay(int x, int origin, int extent, int size)
{
    // Solves displayToScreen for the smallest v: at the same scale x = 1 gives 1920 / 1280,
    // rounded up to 2.
    const long long num = 2LL * x * extent - size, den = 2LL * (size > 0 ? size : 1);
    const long long q = num / den + (num % den > 0 ? 1 : 0);   // ceiling
    return origin + int(q);
}

void checkStopRequest() { currentBackend().checkStop(); }
