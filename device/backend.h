// backend.h - what presents the screen model and feeds input into it.
//
// Contract:
//  - The device operations call the current backend at their input points:
//    key waiting and mouse read each call pump() once, read key keeps
//    pumping until a key is queued, and the short pause calls pause().
//    pump() takes pending input into the model (screen.h), presents the
//    screen if screen.changed, and may wait briefly when there was nothing
//    to do.  The held mouse actions' pace reads milliseconds(); long reads
//    call checkStop().
//  - open() is called by every graphics mode set, close() by the return to
//    text mode.  open() failing ends the program with status 3, after the
//    backend has said why in one line on standard error.
//  - Every program installs its backend with setBackend before its first
//    mode set.  Without one, open() fails with one line ("no screen backend
//    is installed") and every input point ends the program the same way.
#pragma once

enum class PumpPoint { KeyWaiting, ReadKey, MouseRead, Pause };

struct Backend {
    virtual ~Backend() = default;
    // Shows a screen of width x height; false, having said why on standard
    // error, when it cannot.
    virtual bool open(int width, int height, int pages) = 0;
    virtual void close() = 0;
    virtual void pump(PumpPoint where) = 0;
    // The model's pointer was placed by the program: move the host pointer.
    virtual void warpPointer(int x, int y) = 0;
    // Presents first, then waits, staying responsive.
    virtual void pause(int microseconds) = 0;
    // A monotonic clock in milliseconds (default: the steady clock).
    virtual long long milliseconds();
    // Ends the program if a stop was asked for; no present, no input step.
    virtual void checkStop() {}
};

// Installs the backend used from now on (nullptr: none again).
void setBackend(Backend* backend);
Backend& currentBackend();

// The pointer over a picture scaled by nearest neighbour, for every backend
// that shows one: the picture's `size` screen pixels stand on `extent`
// display pixels from `origin`.  Display pixel v reads the screen pixel
// drawn there, floor((v - origin + 1/2) * size / extent) (the centre of v,
// as nearest neighbour samples it), which at an integer scale k is
// floor((v - origin) / k).  Beyond the picture it runs past 0..size-1, for
// the mouse ranges to clamp.
int displayToScreen(long long v, int origin, int extent, int size);
// The first display pixel that reads screen pixel x.
int screenToDisplay(int x, int origin, int extent, int size);
