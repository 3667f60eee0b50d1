// bench_formula - ns per evaluateFormula call (the fault test included)
// over the 2001 samples of panelplot's first view, against muparser on the
// same formulas and arguments; prints the ratios and their geometric mean.
//
// The witness that nothing is kept between calls: each formula and a twin
// of the same length with other codes, their token lists alternating on
// every call, against each list repeated over half the samples.  Both
// write the same slots of the token list before each call; an evaluator
// that kept anything made from the codes would pay for it on every
// alternating call.
#include "formula.h"
#include "tokens.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <chrono>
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
    const char* twin;       // as many tokens as ours, other codes
};

const Formula formulas[] = {
    {"sin(x)/x", "sin(x)/x", "sin(x)/x", "cos(x)*x"},
    {"x^2-1", "x^2-1", "x^2-1", "x*2+1"},
    {"x*(x+1)-(x-1)/2", "x*(x+1)-(x-1)/2", "x*(x+1)-(x-1)/2", "x/(x-1)+(x+1)*2"},
    {"sin(cos(x))", "sin(cos(x))", "sin(cos(x))", "cos(sin(x))"},
    {"exp(x)*exp(x)", "exp(x)*exp(x)", "exp(x)*exp(x)", "exp(x)/exp(x)"},
    {"polynomial", "1+x+x*x+x*x*x+x*x*x*x+x*x*x*x*x", "1+x+x*x+x*x*x+x*x*x*x+x*x*x*x*x",
     "1-x+x*x-x*x*x+x*x*x*x-x*x*x*x*x"},
    {"3x^2+2x+1", "3x^2+2x+1", "3*x^2+2*x+1", "3x^2-2x-1"},
    {"sixty", "sin(x)*cos(x/2)+exp(0-x*x/8)-log(1+x*x)/(2+sqr(x*x+1))^2-x/3",
     "sin(x)*cos(x/2)+exp(0-x*x/8)-ln(1+x*x)/(2+sqrt(x*x+1))^2-x/3",
     "cos(x)/sin(x/2)-exp(0-x*x/8)+log(1+x*x)/(2+sqr(x*x+1))^2-x/3"},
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

// Two token lists that differ only in some slots, and the writing of those
// slots from either list into the token list.
struct Twins {
    TokenList lists[2];
    int differing[tokenCapacity];
    int count = 0;

    void use(int which) const
    {
        const TokenList& from = lists[which];
        for (int k = 0; k < count; ++k) {
            const int j = differing[k];
            tokenList.codes[j] = from.codes[j];
            tokenList.values[j] = from.values[j];
        }
    }
};

bool makeTwins(const Formula* f, Twins& t)
{
    if (!scanFormulaText(f->twin)) return false;
    t.lists[1] = tokenList;
    if (!scanFormulaText(f->ours)) return false;
    t.lists[0] = tokenList;
    if (t.lists[0].lastIndex != t.lists[1].lastIndex || t.lists[0].pairCount != t.lists[1].pairCount) return false;
    for (int j = 0; j <= t.lists[0].lastIndex; ++j)
        if (t.lists[0].codes[j] != t.lists[1].codes[j] || t.lists[0].values[j] != t.lists[1].values[j])
            t.differing[t.count++] = j;
    return t.count > 0;
}

// One pass over the samples: alternating, sample k with list k % 2;
// repeated, the first half of the samples with one list, the second half
// with the other.
double witnessPass(const Twins& t, bool alternating)
{
    const std::vector<double>& xs = samples();
    const size_t half = xs.size() / 2;
    double sum = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        t.use(alternating ? int(k & 1) : int(k >= half));
        mathFault = 0;
        const double y = evaluateFormula(xs[k]);
        if (mathFault == 0) sum += y;
    }
    return sum;
}

// Both kinds of pass in each iteration, in turn first, timed apart: a
// change of load on a shared machine then weighs on both alike.
void witness(benchmark::State& state, const Formula* f)
{
    Twins t;
    if (!makeTwins(f, t)) {
        state.SkipWithError("twin not of the same length");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration spent[2] = {};   // repeated, alternating
    bool alternatingFirst = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool alternating = (k == 0) == alternatingFirst;
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(witnessPass(t, alternating));
            spent[alternating] += Clock::now() - start;
        }
        alternatingFirst = !alternatingFirst;
    }
    const double calls = double(samples().size()) * double(state.iterations());
    const double alternating = std::chrono::duration<double, std::nano>(spent[1]).count();
    const double repeated = std::chrono::duration<double, std::nano>(spent[0]).count();
    state.counters["alternating ns"] = alternating / calls;
    state.counters["repeated ns"] = repeated / calls;
    state.counters["ratio"] = alternating / repeated;
}

// Keeps each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    std::map<std::string, benchmark::UserCounters> counters;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                nanoseconds[run.benchmark_name()] = run.real_accumulated_time * 1e9 / double(run.iterations);
                counters[run.benchmark_name()] = run.counters;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

}   // namespace

int main(int argc, char** argv)
{
    for (const Formula& f : formulas) {
        benchmark::RegisterBenchmark((std::string("ours/") + f.name).c_str(), ours, &f);
        benchmark::RegisterBenchmark((std::string("muparser/") + f.name).c_str(), muparser, &f);
    }
    for (const Formula& f : formulas)
        benchmark::RegisterBenchmark((std::string("witness/") + f.name).c_str(), witness, &f);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double calls = double(samples().size());
    double logSum = 0;
    int counted = 0;
    std::printf("\n%zu samples per pass\n%-18s %10s %10s %7s\n", samples().size(), "formula", "ours ns", "muparser",
                "ratio");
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

    std::printf("\ntwo token lists alternating on every call against each repeated\n%-18s %10s %10s %7s\n", "formula",
                "alternating", "repeated", "ratio");
    for (const Formula& f : formulas) {
        const auto w = reporter.counters.find(std::string("witness/") + f.name);
        if (w == reporter.counters.end() || w->second.count("ratio") == 0) continue;
        std::printf("%-18s %10.1f %10.1f %7.2f\n", f.name, double(w->second["alternating ns"]),
                    double(w->second["repeated ns"]), double(w->second["ratio"]));
    }
    benchmark::Shutdown();
    return 0;
}
