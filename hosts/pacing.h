// pacing.h - when the window's and the page's input points must not wait.
//
// Contract: each backend that waits at idle input points keeps one of each
// and asks both at every input point; either true means the program is
// acting and the point must not wait, or its next frame waits out a whole
// idle wait.
#pragma once

#include "backend.h"

// A poll pass has up to
// four input points (key waiting, two reads of an extended key, the mouse
// read).  While show requests that leave the pointer hidden keep coming
// within that many points, the program is undoing cross-hair hides one per
// pass: those points must not wait, so the pointer is back in the next
// frame however many hides there were.
struct ShowBurst {
    static constexpr int points = 4;
    long seenHiddenShows = 0;   // pointer.hiddenShows at the previous input point
    int pointsSinceShow = points;
    // Called once at every input point: true while such shows are coming
    // and this point is one of a poll pass (not read key).
    bool pending(PumpPoint where);
};

// A key the program read since the previous input point means it is acting
// on it (a pan, a zoom, an echo): the drawing follows at once, so the next
// point must not wait, or that frame waits out a whole idle wait.
struct KeyTaken {
    unsigned long seen = 0;   // keysTaken() at the previous input point
    // Called once at every input point.
    bool since();
};
