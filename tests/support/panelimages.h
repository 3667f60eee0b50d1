// panelimages.h - mode 18 on the current backend with the three images the
// plot view puts, captured as the panel's start-up captures them, for the
// tests, benchmarks and fuzz targets that drive the plot view on its own.
#pragma once

#include "device.h"
#include "plotview.h"

// Owns the plot view's images while it lives.
struct PanelImages {
    PanelImages() = default;
    PanelImages(const PanelImages&) = delete;
    PanelImages& operator=(const PanelImages&) = delete;
    ~PanelImages() { freePlotImages(); }
};

// Sets mode 18, allocates clearBlockImage, hairlineImageV and
// hairlineImageH afresh (those of a run before freed) and captures them;
// leaves the screen blank.
inline void preparePanelImages(PanelImages&)
{
    setVideoMode(18);
    freePlotImages();
    allocatePlotImages(imageSize(0, 0, 0, 480), imageSize(0, 0, 640, 0), imageSize(0, 0, 470, 205));
    capturePlotImages(panelLayout, 640, 480);
    clearScreen();
}
