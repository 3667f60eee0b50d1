// browser.h - the browser backend (library hosts, web build only).
//
// Contract:
//  - useBrowserBackend() makes the graphics modes show on the page's only
//    <canvas>, id "screen": its drawing buffer is the mode's size (640x480
//    or 640x350), the shown page expanded through the palette and put on it
//    once per animation frame when the screen, the pointer or the mode
//    changed.  The page scales it (web/); the pointer arrow is drawn over
//    the picture in the canvas, never into the framebuffer.
//  - Keys come from the document through the shared key table
//    (keytable.h), and from the page's text field (soft keyboard, paste),
//    whose text reaches the queue as the program reads it, as typed, with
//    keys pressed meanwhile after it; a press on the canvas starts a mouse button, moves and
//    releases are followed anywhere on the page.  The position read is the
//    screen pixel under the pointer, clamped to the ranges.  Alt+Enter asks
//    the page for full screen, or leaves it.
//  - The program's blocking loops stay as they are: an input point with
//    nothing new and the pause yield to the browser (ASYNCIFY); with
//    nothing due (no held button, no frame to put) the wait has no timer
//    and only an input event ends it, so an idle page sleeps.  The return to text mode puts the last frame, stops the
//    events and calls Module.onScreenClosed, the page's sign of the end.
//  - For measurements the page sees Module.funcplotFrames (frames put) and
//    Module.funcplotFirstFrame (performance.now() of the first).
#pragma once

void useBrowserBackend();
// Puts the formula shown into the page's address (#f= and the formula,
// percent-encoded), so that the address is a link to it; for the
// program's announcement of each formula it accepts.  Null: a line is
// being typed (a new link's formula then takes its place).
void showFormulaInAddress(const char* text);
