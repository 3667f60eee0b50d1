// formulas.h - the formulas of the redraw benchmarks, from a short one to
// the longest line panelplot takes.
#pragma once

constexpr const char* redrawFormulas[] = {
    "sin(x)/x",
    "x^2-1",
    "x*(x+1)-(x-1)/2",
    "sin(cos(x))",
    "exp(x)*exp(x)",
    "1+x+x*x+x*x*x+x*x*x*x+x*x*x*x*x",
    "sin(x)*cos(x/2)+exp(0-x*x/8)-log(1+x*x)/(2+sqr(x*x+1))^2-x/3",   // 60 characters, as in the evaluator benchmark
    "0",   // the renderer's own share: clearing, cross-hair, axes, 2001 trivial samples
};
