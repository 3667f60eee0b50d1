// A formula line of up to the limit's bytes through the entry line's key
// path, the scanner, the evaluator at awkward arguments, and the renderer's
// sample loop.
#include <cstddef>
#include <cstdint>

#include "device.h"
#include "formula.h"
#include "headless.h"
#include "panelimages.h"
#include "plotview.h"

namespace {

bool accepted;
PanelImages images;

// Types the line on the panel screen's entry row and draws what is accepted.
int typeAndDraw(int, char**) {
    preparePanelImages(images);
    resetView();
    scanFormula();            // the script ends the run if the line is refused
    accepted = true;
    redrawPlot(panelLayout);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(formulaLimit)) size = formulaLimit;
    Script script;
    for (size_t i = 0; i < size; i++) script.key(data[i] == keyEnter ? ' ' : data[i]);
    script.key(keyEnter);
    accepted = false;
    runHeadless(typeAndDraw, script);

    // The same bytes scanned directly, then evaluated where faults live.
    char line[128];
    size_t n = 0;
    for (size_t i = 0; i < size && data[i] != 0; i++) line[n++] = static_cast<char>(data[i]);
    line[n] = 0;
    if (scanFormulaText(line)) {
        static const double xs[] = {0.0, -0.0, 1e-300, 1.0, -1.0, 709.79, 1e15, 2147483649.0};
        for (double x : xs) {
            mathFault = 0;
            (void)evaluateFormula(x);
        }
    }
    return 0;
}
