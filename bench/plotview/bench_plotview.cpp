// One redrawPlot in panelplot's initial view on the headless screen, per
// formula, and one cross-hair move, ordinary and in trace (one evaluation
// of the formula more); times in microseconds.
#include <benchmark/benchmark.h>

#include "device.h"
#include "formulas.h"
#include "formula.h"
#include "headless.h"
#include "panelimages.h"
#include "plotview.h"

namespace {

PanelImages images;

// Mode 18 and the prepared images, made as the panel makes them.
void prepareScreen()
{
    useHeadless(Script());
    preparePanelImages(images);
}

void redraw(benchmark::State& state)
{
    const char* formula = redrawFormulas[state.range(0)];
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
BENCHMARK(redraw)->DenseRange(0, std::size(redrawFormulas) - 1)->Unit(benchmark::kMicrosecond);

void moveCrossHair(benchmark::State& state, bool trace)
{
    prepareScreen();
    scanFormulaText(redrawFormulas[0]);
    resetView();
    plotView.trace = trace;
    redrawPlot(panelLayout);
    int step = 0;
    for (auto _ : state) {
        mouseX = int16_t(100 + (step & 63));
        mouseY = int16_t(200 + (step & 31));
        ++step;
        trackCrossHair(panelLayout);
    }
}
void crossHairMove(benchmark::State& state) { moveCrossHair(state, false); }
void crossHairMoveTraced(benchmark::State& state) { moveCrossHair(state, true); }
BENCHMARK(crossHairMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(crossHairMoveTraced)->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();
