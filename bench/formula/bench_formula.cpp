// bench_formula - ns per evaluateFormula call (the fault test included)
// over the 2001 samples of panelplot's first view, against muparser on the
// same formulas and arguments; prints the ratios and their geometric mean.
#include "formula.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Formula {
    const char* name;
    const char* ours;
    const char* muparser;   // the same formula in muparser's names
};

const Formula formulas[] = {
    {"sin(x)/x", "sin(x)/x", "sin(x)/x"},
    {"x^2-1", "x^2-1", "x^2-1"},
    {"x*(x+1)-(x-1)/2", "x*(x+1)-(x-1)/2", "x*(x+1)-(x-1)/2"},
    {"sin(cos(x))", "sin(cos(x))", "sin(cos(x))"},
    {"exp(x)*exp(x)", "exp(x)*exp(x)", "exp(x)*exp(x)"},
    {"polynomial", "1+x+x*x+x*x*x+x*x*x*x+x*x*x*x*x", "1+x+x*x+x*x*x+x*x*x*x+x*x*x*x*x"},
    {"sixty", "sin(x)*cos(x/2)+exp(0-x*x/8)-log(1+x*x)/(2+sqr(x*x+1))^2-x/3",
     "sin(x)*cos(x/2)+exp(0-x*x/8)-ln(1+x*x)/(2+sqrt(x*x+1))^2-x/3"},
};
static_assert(sizeof "sin(x)*cos(x/2)+exp(0-x*x/8)-log(1+x*x)/(2+sqr(x*x+1))^2-x/3" == 61);

// The samples of panelplot's first view, accumulated as the renderer does.
const std::vector<double>& samples()
{
    static const std::vector<double> xs = [] {
        std::vector<double> v;
        const double firstX = -10 - 20 / 23.5, endX = (470 / 23.5 - 10) - 20 / 23.5;
        for (double x = firstX; x < endX; x += 20 * 0.0005) v.push_back(x);
        return v;
    }();
    return xs;
}

void ours(benchmark::State& state, const Formula* f)
{
    if (!scanFormulaText(f->ours)) {
        state.SkipWithError("formula rejected");
        return;
    }
    const std::vector<double>& xs = samples();
    for (auto _ : state) {
        double sum = 0;
        for (double x : xs) {
            mathFault = 0;
            const double y = evaluateFormula(x);
            if (mathFault == 0) sum += y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns/call"] = benchmark::Counter(double(xs.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void muparser(benchmark::State& state, const Formula* f)
{
    mu::Parser parser;
    double x = 0;
    parser.DefineVar("x", &x);
    parser.SetExpr(f->muparser);
    const std::vector<double>& xs = samples();
    for (auto _ : state) {
        double sum = 0;
        for (double v : xs) {
            x = v;
            const double y = parser.Eval();
            if (std::isfinite(y)) sum += y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns/call"] = benchmark::Counter(double(xs.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Keeps each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanoseconds[run.benchmark_name()] = run.real_accumulated_time * 1e9 / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (const Formula& f : formulas) {
        benchmark::RegisterBenchmark((std::string("ours/") + f.name).c_str(), ours, &f);
        benchmark::RegisterBenchmark((std::string("muparser/") + f.name).c_str(), muparser, &f);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double calls = double(samples().size());
    double logSum = 0;
    int counted = 0;
    std::printf("\n%zu samples per pass\n%-18s %10s %10s %7s\n", samples().size(), "formula", "ours ns", "muparser", "ratio");
    for (const Formula& f : formulas) {
        const auto a = reporter.nanoseconds.find(std::string("ours/") + f.name);
        const auto b = reporter.nanoseconds.find(std::string("muparser/") + f.name);
        if (a == reporter.nanoseconds.end() || b == reporter.nanoseconds.end()) continue;
        const double ratio = a->second / b->second;
        std::printf("%-18s %10.1f %10.1f %7.2f\n", f.name, a->second / calls, b->second / calls, ratio);
        logSum += std::log(ratio);
        ++counted;
    }
    if (counted > 0) std::printf("geometric mean of the ratios: %.2f\n", std::exp(logSum / counted));
    benchmark::Shutdown();
    return 0;
}
