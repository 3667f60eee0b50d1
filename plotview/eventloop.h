// eventloop.h - the formula and event loops that both editions run.
//
// Contract:
//  - runEventLoops runs, until Esc is read or the edition's held-button
//    actions say leave: the view reset, the edition's step before the
//    formula, scanFormula, the mouse input of the formula line dropped, the
//    edition's step after it; then redraws, each followed by poll passes
//    while nothing asks for a redraw, and the exit test (lastKey Esc).
//  - A poll pass reads at most one key into lastKey: an arrow pans, + and -
//    take the edition's zoom steps, T or t toggles trace, Enter asks for a
//    new formula at once, every key read asks for a redraw; then each of the wheel's notches is a
//    zoom step (away from the user as +), lastKey untouched; then the mouse
//    is read, the cross-hair follows, and while a button is held the
//    edition's own actions run.
//  - The shutdown (pointer, video mode, images) is the edition's.
#pragma once

#include <cstdint>

#include "plotview.h"

// Where poll passes lead: on polling, then the exit test and, unless Esc
// was read, a redraw; a new formula; or the end.
enum class Next { redrawUnlessEsc, newFormula, leave };

// A held edge band or zoom region acts on the press and then this often,
// about the pace of the passes on the machines the program was made for.
constexpr int heldRepeatMs = 100;

struct Edition {
    const LayoutProfile& layout;
    void (*zoomInStep)();    // what + and a wheel notch away do
    void (*zoomOutStep)();   // what - and a wheel notch toward do
    // The edition's actions in a pass that read a button held, after the
    // cross-hair moved; clears keepPolling when a redraw is needed.
    Next (*heldButtonActions)(bool& keepPolling);
    void (*beforeFormula)();   // after the view's reset; null: nothing
    void (*afterFormula)();    // once a formula is accepted; null: nothing
};

// Last code read by a poll pass (keyExtended for an extended key, the scan
// code not kept); keyEscape ends the run.  runEventLoops starts it as 0.
extern int16_t lastKey;

void runEventLoops(const Edition& edition);

// Puts an image, overwriting, with its corner at a screen position: the
// view origin is the one the last redraw left.
void putAtScreen(int x, int y, const unsigned char* image);
