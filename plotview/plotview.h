// plotview.h - the view of the x-y plane, the redraw and the cross-hair.
//
// Contract:
//  - plotView is the process-wide view; resetView, panView, zoomIn,
//    zoomOut and setSpan change it and draw nothing.
//  - redrawPlot clears the plot area by two puts of clearBlockImage, sets
//    the scales and the view origin, draws the axes, samples the formula
//    about 2000 times (x accumulated by the step, mathFault cleared before
//    and tested after each sample, a point drawn only strictly inside the
//    plot rows), then XORs the cross-hair over it all and writes the
//    readout for it.  The sample loop allocates nothing and throws nothing.
//  - trackCrossHair moves the cross-hair and rewrites the readout from the
//    last readMouseState; inside the tracking region it hides the pointer
//    (no show), outside it asks for a show on every move.
//  - In trace (toggleTrace) the cross-hair's horizontal line stands at the
//    curve's row in its column instead of at crossY, and the readout's Y is
//    f(X) ("--" where f has no value, and then no horizontal line): one
//    evaluation per redraw and per move, nothing kept between them.  Off,
//    everything is as if trace had never been on.
//  - The prepared images are allocated and captured by each edition's
//    start-up through the functions below, only put by the redraw and the
//    cross-hair, and freed by the edition's shutdown.
//  - originPixelX/Y are 64-bit and every float-to-int conversion saturates,
//    so any reachable view (a long pan, a huge span) is well defined: the
//    picture is drawn where the arithmetic puts it, a far view is simply
//    empty, and the readout stays true.  The graphics layer's view origin
//    is originPixelX/Y clamped to +-2^30; positions are handed to the
//    graphics layer relative to that clamped origin, so screen-to-view
//    conversions by the editions remain exact.
#pragma once

#include <cstdint>
#include <initializer_list>

struct PlotView {
    double spanUnits;                     // shown x width and y height, whole units >= 1
    double originUnitsX, originUnitsY;    // formula origin offsets
    double scaleX, scaleY;                // pixels per unit, set by redrawPlot
    int64_t originPixelX, originPixelY;   // view origin of the last redraw (unclamped)
    int16_t crossX, crossY;               // cross-hair, pixels from plotLeft/plotTop
    int16_t hairRow;                      // drawn horizontal hairline from plotTop, or noHairRow
    bool trace;                           // kept by resetView: a new formula stays traced
};
constexpr int16_t noHairRow = INT16_MIN;
extern PlotView plotView;

struct LayoutProfile {
    int plotLeft, plotTop;
    int plotWidth, plotHeight;
    int clearBlockWidth, clearBlockHeight;
    int clearBlockStep;
    int hairlineLengthH, hairlineLengthV;
    int hairlineColour;
    int axisColour;
    int axisLengthX, axisLengthY;
    int curveColour;
    int curveBottom;
    int trackLimitX, trackLimitY;
    int readoutRowX, readoutRowY, readoutColumn;
};
extern const LayoutProfile panelLayout;   // panelplot and panelplot30

// The prepared images (images.cpp).
extern unsigned char* clearBlockImage;
extern unsigned char* hairlineImageH;
extern unsigned char* hairlineImageV;

// An image buffer of `bytes` from the allocator of every prepared image;
// nullptr when it cannot be had.
unsigned char* allocateImage(long bytes);
// Frees a buffer of allocateImage and clears the handle; nullptr: nothing.
void freeImage(unsigned char*& image);
// Allocates hairlineImageV, hairlineImageH and clearBlockImage in that
// order, testing none (an edition tests all its images after all its
// allocations).
void allocatePlotImages(long hairlineVBytes, long hairlineHBytes, long clearBlockBytes);
// Frees hairlineImageH, hairlineImageV and clearBlockImage, in that order,
// and clears the three handles; a handle already null is left so.
void freePlotImages();
// The fatal stop of a start-up: calls stop (which does not return) if a
// hairline buffer is missing, then if the clear block or any of `more` is.
void stopUnlessImagesAllocated(void (*stop)(), std::initializer_list<const unsigned char*> more = {});
// Captures the three images as both start-ups do, on a blank screen of
// width x height: in the hairline colour, the clear block first, then each
// hairline right after its own line from (0, 0) to the screen's edge.  The
// lines stay on the screen.
void capturePlotImages(const LayoutProfile& layout, int width, int height);

// Readout texts, filled by redrawPlot and trackCrossHair.
extern char readoutTextX[16];
extern char readoutTextY[16];

// spanUnits 20, origins 10, cross-hair (20, 20); draws nothing.
void resetView();
// Moves the formula origin by whole units (Left is +1 in x, Up +1 in y).
void panView(int dx, int dy);
// Narrows the span by 2 around the centre while it is above 3.
void zoomIn();
// Widens the span by 2 around the centre, without limit.
void zoomOut();
// The arrow keys of both editions' poll pass, by scan code: Up pans
// (0, +1), Left (+1, 0), Right (-1, 0), Down (0, -1); any other code nothing.
void panForArrow(int scanCode);
// Sets the span, moving both origins by half the change.
void setSpan(int newSpan);
// Trace on or off; draws nothing (the redraw after the key does).
void toggleTrace();
// Full redraw of the plot area with the edition's layout; returns the
// number of samples evaluated.
int redrawPlot(const LayoutProfile& layout);
// One cross-hair and readout update from mouseX, mouseY.
void trackCrossHair(const LayoutProfile& layout);

// The readout's Y where the traced formula has no value.
constexpr char noValueText[] = "--";

// Three significant digits: "2.", "0.", "-0.25", "5.e-002", "1.23e+003".
// text needs room for 16 characters.
void formatReadout(double value, char* text);
// Float to pixel: truncation toward zero, saturated to int32, NaN gives 0.
int32_t truncToPixel(double value);
