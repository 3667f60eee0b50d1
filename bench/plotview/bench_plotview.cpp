// One redrawPlot in panelplot's initial view on the headless screen, per
// formula, and one cross-hair move; times in microseconds.
#include <benchmark/benchmark.h>

#include "device.h"
#include "formula.h"
#include "headless.h"
#include "panelimages.h"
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

PanelImages images;

// Mode 18 and the prepared images, made as the panel makes them.
void prepareScreen() {
    useHeadless(Script());
    preparePanelImages(images);
}

void redraw(benchmark::State& state) {
    const char* formula = formulas[state.range(0)];
    prepareScreen();
    if (!scanFormulaText(formula)) {
        state.SkipWithError("formula rejected");
        return;
    }
    resetView();
    int samples = 0;
    for (auto _ : state) samples = redrawPlot(panelLayout);
    state.SetLabel(formula);
    state.counters["samples"] = samples;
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
