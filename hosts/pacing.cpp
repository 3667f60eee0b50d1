// pacing.cpp - the show requests and the keys read between input points.
#include "pacing.h"

#include "screen.h"

bool ShowBurst::pending(PumpPoint where)
{
    if (pointer.hiddenShows != seenHiddenShows) {
        seenHiddenShows = pointer.hiddenShows;
        pointsSinceShow = 0;
    } else if (pointsSinceShow < points) {
        ++pointsSinceShow;
    }
    return where != PumpPoint::ReadKey && pointsSinceShow < points;
}

bool KeyTaken::since()
{
    const unsigned long now = keysTaken();
    const bool taken = now != seen;
    seen = now;
    return taken;
}
