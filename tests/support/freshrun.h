// freshrun.h - the editions' programs as from a fresh process, for the
// tests that run them many times in one: the process-wide state they rely
// on starting at zero set back, and the images a run cut short by its
// script left behind freed.  Include only where the edition is linked.
#pragma once

#include "formula.h"
#include "plotview.h"

// The plot view, the readout, the formula line and its history.
inline void resetPlotterState()
{
    freePlotImages();
    plotView = PlotView{};
    readoutTextX[0] = readoutTextY[0] = '\0';
    formulaText[0] = '\0';   // the first prompt blanks as after no line
    clearFormulaHistory();
}

#ifdef FRESHRUN_PANEL
#include "panel.h"
inline void resetPanelState()
{
    resetPlotterState();
    freeImage(knobImage);
    freeImage(knobBackImage);
    sliderKnobY = 0;
}
inline int freshPanelMain(int argc, char** argv)
{
    resetPanelState();
    return panelMain(argc, argv);
}
#endif

#ifdef FRESHRUN_PICTURE
#include "picture.h"
inline int freshPictureMain(int argc, char** argv)
{
    resetPlotterState();
    return pictureMain(argc, argv);
}
#endif
