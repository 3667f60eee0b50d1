// panel.h - the panel edition (panelplot, panelplot30): screen decoration,
// bevelled controls, start-up, banner, event loop and shutdown.
//
// Contract:
//  - panelMain is the whole program after the program name and backend are
//    chosen: with an argument it prints the banner and returns 0 without
//    touching the screen or the mouse; otherwise it runs the panel until Esc
//    or EXIT and returns 0 with the start-up video mode restored.  A failed
//    fault-trap installation or image allocation ends the process through
//    systemError.
//  - The bevels and drawPanelScreen draw in view coordinates; callers during
//    the event loop convert screen corners with screenToView first.
#pragma once

#include <cstdint>

// The slider knob and the track behind it, 21x21, owned by the panel.
extern unsigned char* knobImage;
extern unsigned char* knobBackImage;
// Screen row of the knob's top edge; its left edge is always column 555.
extern int16_t sliderKnobY;

// White top and left, black right and bottom, two pixels; leaves colour 0.
void drawRaisedBevel(int x1, int y1, int x2, int y2);
// The same lines with the colours exchanged; leaves colour 15.
void drawSunkenBevel(int x1, int y1, int x2, int y2);
// The whole decoration, on a blank screen with the view origin at (0, 0).
void drawPanelScreen();

// Moves the slider knob to a new top row, pointer hidden meanwhile.
void moveKnob(int row);
// The press animation of a button box: sunken, a quarter second, raised.
void pressButton(int x1, int y1, int x2, int y2);

// The two-line banner on standard output: code page 866 bytes under a
// code page 866 locale, UTF-8 under any other.
void printBanner();

int panelMain(int argc, char** argv);
// panelMain's two halves, so that a fuzz target can
// start many runs from one captured start-up: startPanel runs up to the
// pointer at (20, 20); runPanel runs the formula and event loops until Esc
// or EXIT and leaves the shutdown (pointer, video mode, images) to
// panelMain.
void startPanel();
void runPanel();
