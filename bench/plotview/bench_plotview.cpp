// One redrawPlot in panelplot's initial view on the headless screen, per
// formula, and one cross-hair move; times in microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "device.h"
#include "formula.h"
#include "headless.h"
#include "plotview.h"

namespace {

constexpr const char* formulas[] = {
    "sin(x)/x",
    "x^2-1",
    "x*(x+1)-(x-1)/2",
    "sin(cos(x))",
    "exp(x)*exp(x)",
    "1+x+x*x+x*x*x+x*x*x*x+x*x*x*x*x",
    "sin(x)*cos(x/2)+exp(0-x*x/8)-log(1+x*x)/(2+sqr(x*x+1))^2-x/3",  // 60 characters, as in the evaluator benchmark
    "0",  // the renderer's own share: clearing, cross-hair, axes, 2001 trivial samples
};

std::vector<unsigned char> block, lineH, lineV;

// Mode 18 and the prepared images, made as the panel makes them.
void prepareScreen() {
    useHeadless(Script());
    setVideoMode(18);
    block.assign(imageSize(0, 0, 470, 205), 0);
    lineV.assign(imageSize(0, 0, 0, 480), 0);
    lineH.assign(imageSize(0, 0, 640, 0), 0);
    clearBlockImage = block.data();
    hairlineImageV = lineV.data();
    hairlineImageH = lineH.data();
    getImage(0, 0, 470, 205, clearBlockImage);
    setColour(8);
    moveTo(0, 0);
    lineTo(0, 480);
    getImage(0, 0, 0, 409, hairlineImageV);
    moveTo(0, 0);
    lineTo(640, 0);
    getImage(0, 0, 469, 0, hairlineImageH);
    clearScreen();
}

void redraw(benchmark::State& state) {
    const char* formula = formulas[state.range(0)];
    prepareScreen();
    if (!scanFormulaText(formula)) {
        state.SkipWithError("formula rejected");
        return;
    }
    resetView();
    for (auto _ : state) redrawPlot(panelLayout);
    state.SetLabel(formula);
    state.counters["samples"] = plotSampleCount;
}
BENCHMARK(redraw)->DenseRange(0, std::size(formulas) - 1)->Unit(benchmark::kMicrosecond);

void crossHairMove(benchmark::State& state) {
    prepareScreen();
    scanFormulaText(formulas[0]);
    resetView();
    redrawPlot(panelLayout);
    int step = 0;
    for (auto _ : state) {
        mouseX = int16_t(100 + (step & 63));
        mouseY = int16_t(200 + (step & 31));
        ++step;
        trackCrossHair(panelLayout);
    }
}
BENCHMARK(crossHairMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
