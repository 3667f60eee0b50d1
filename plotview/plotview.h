// plotview.h - the view of the x-y plane, the redraw and the cross-hair.
//
// Contract:
//  - plotView is the process-wide view; resetView, panView, zoomIn,
//    zoomOut and setSpan change it and draw nothing.
//  - redrawPlot clears the plot area by two puts of clearBlockImage, XORs
//    the cross-hair, sets the scales and the view origin, draws the axes
//    and samples the formula about 2000 times.
//  - trackCrossHair moves the cross-hair and rewrites the readout from the
//    last readMouseState.
//  - The prepared images are made by each edition's start-up and only put
//    here.
//  - originPixelX/Y are wide and every float-to-int conversion saturates,
//    so any reachable view is well defined; far views are simply empty.
#pragma once

#include <cstdint>

struct PlotView {
    double spanUnits;
    double originUnitsX, originUnitsY;
    double scaleX, scaleY;
    int32_t originPixelX, originPixelY;
    int16_t crossX, crossY;
};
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
extern const LayoutProfile panelLayout;

// The prepared images, owned by the edition that allocates them.
extern unsigned char* clearBlockImage;
extern unsigned char* hairlineImageH;
extern unsigned char* hairlineImageV;

// Readout texts, filled only by trackCrossHair.
extern char readoutTextX[16];
extern char readoutTextY[16];

void resetView();
void panView(int dx, int dy);
void zoomIn();
void zoomOut();
void setSpan(int newSpan);
void redrawPlot(const LayoutProfile& layout);
void trackCrossHair(const LayoutProfile& layout);

// Three significant digits: "2.", "0.", "-0.25", "5.e-002", "1.23e+003".
void formatReadout(double value, char* text);
// Float to pixel: truncation toward zero, saturated, NaN gives 0.
int32_t truncToPixel(double value);
