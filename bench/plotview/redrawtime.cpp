// redrawtime - one redrawPlot per formula of the redraw benchmark in
// panelplot's initial view, timed with the standard clock.  The same source
// runs natively and in a web page (build-web/bench/), so that scripts/perf
// sets the two side by side.  Prints "redraw FORMULA MICROSECONDS" lines,
// each the median of 15 rounds of 20 redraws, after 100 redraws that let a
// browser's compiler settle on its optimized code.
#include "device.h"
#include "formula.h"
#include "formulas.h"
#include "headless.h"
#include "panelimages.h"
#include "plotview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

int main()
{
    constexpr int rounds = 15, redraws = 20, warmUp = 100;
    PanelImages images;
    useHeadless(Script());
    preparePanelImages(images);
    for (const char* formula : redrawFormulas) {
        if (!scanFormulaText(formula)) {
            std::printf("redraw %s rejected\n", formula);
            return 1;
        }
        resetView();
        for (int i = 0; i < warmUp; ++i) redrawPlot(panelLayout);
        double times[rounds];
        for (double& t : times) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < redraws; ++i) redrawPlot(panelLayout);
            t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / redraws;
        }
        std::nth_element(times, times + rounds / 2, times + rounds);
        std::printf("redraw %s %.1f\n", formula, times[rounds / 2]);
    }
    return 0;
}
