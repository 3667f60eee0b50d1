// panelimages.h - mode 18 on the current backend with the three images the
// plot view puts, captured as the panel's start-up captures them, for the
// tests, benchmarks and fuzz targets that drive the plot view on its own.
#pragma once

#include <vector>

#include "device.h"
#include "plotview.h"

struct PanelImages {
    std::vector<unsigned char> block, lineH, lineV;
};

// Sets mode 18, points clearBlockImage, hairlineImageV and hairlineImageH
// into `images` and captures them; leaves the screen blank.
inline void preparePanelImages(PanelImages& images)
{
    setVideoMode(18);
    images.block.assign(imageSize(0, 0, 470, 205), 0);
    images.lineV.assign(imageSize(0, 0, 0, 480), 0);
    images.lineH.assign(imageSize(0, 0, 640, 0), 0);
    clearBlockImage = images.block.data();
    hairlineImageV = images.lineV.data();
    hairlineImageH = images.lineH.data();
    capturePlotImages(panelLayout, 640, 480);
    clearScreen();
}
