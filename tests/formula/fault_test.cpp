// The fault rules: which samples are marked, the "TLOSS error" lines, the
// signal handler, and the fatal stop.
#include "formula.h"
#include "device.h"
#include "headless.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <string>
#include <unistd.h>

namespace {

struct Sample {
    bool fault;
    double value;
    std::string errorLines;
};

// The fault flag, value and standard error text are gathered for one evaluation. The scan stays
// outside the capture, so what it might write is not counted among the lines.
Sample sample(const char* formula, double x)
{
    EXPECT_TRUE(scanFormulaText(formula)) << formula;
    ::testing::internal::CaptureStderr();
    mathFault = 0;
    const double r = evaluateFormula(x);
    const bool fault = mathFault != 0;
    // Reading the text also ends the capture, which has to happen before another one can start.
    return {fault, r, ::testing::internal::GetCapturedStderr()};
}

struct FaultCase {
    const char* formula;
    double x;
    bool fault;
};

// The largest argument whose exp is still finite; the next double up overflows, so the two rows
// using it sit on either side of the edge.
const double lnMax = std::log(0x1.fffffffffffffp1023);   // 709.78...

// Many rows come in pairs around a limit: exp(x)*exp(x) reaches e^709.6 at 354.8, which fits, and
// e^709.8 at 354.9, which does not. A negative base with a fractional exponent has no real value,
// so x^(1/3) at -8 faults. Underflow is no fault, as x^-2000 at 10 shows.
const FaultCase faultCases[] = {
    {"sqr x", -1e-300, true},
    {"sqr x", -4, true},
    {"sqr x", 0, false},
    {"sqr x", -0.0, false},
    {"sqr x", 4, false},
    {"log x", 0, true},
    {"log x", -0.0, true},
    {"log x", -1, true},
    {"log x", 1e-300, false},
    {"2 log x", -1, true},   // a factor side by side faults as one after "*"
    {"2 log x", 1, false},
    {"exp x", lnMax, false},
    {"exp x", std::nextafter(lnMax, 800), true},
    {"exp x", -1000, false},
    {"exp(x)*exp(x)", 354.8, false},
    {"exp(x)*exp(x)", 354.9, true},
    {"x^0", 0, true},
    {"x^2", 0, false},
    {"x^(0-1)", 0, true},
    {"x^-0.5", 0, true},
    {"2^(0-1)", 0, false},
    {"x^0.5", -4, true},
    {"x^(1/3)", -8, true},
    {"x^3", -2, false},
    {"x^2", -2, false},
    {"x^2000", 10, true},
    {"x^-2000", 10, false},
    {"x^2", 1e200, true},
    {"(0-x)^x", 0.5, true},
    {"1/x", 0, true},
    {"1/x", 1e-300, false},
    {"1/x", -1e-300, false},
    {"x/x", 0, true},
    {"ctg x", 0, true},
    {"ctg x", 1, false},
    {"tan x", 1.5707963267948966, false},
    {"1/(x-x)", 0, true},
    {"1/(x-x)", 3.25, true},
    {"1/(x-x)", -1e9, true},
    {"x*x*x*x", 1e80, true},
    {"x*10^200*10^200", 1, true},
    {"0*exp(x)", 800, true},
    {"exp(0-exp(x))", 800, true},   // exp of -inf is 0, but the inner overflow marked it
    {"sin x", 0x1p30, false},
    {"cos x", 0x1p28, false},
    {"tan x", 0x1p31, false},
};

TEST(Faults, TableOfFaultsAndNonFaults)
{
    for (const FaultCase& c : faultCases) {
        const Sample s = sample(c.formula, c.x);
        EXPECT_EQ(s.fault, c.fault) << c.formula << " at " << c.x;
        // Checked for the faulting rows as well: a fault alone writes nothing.
        EXPECT_EQ(s.errorLines, "") << c.formula << " at " << c.x;
    }
}

TEST(Faults, FaultsDoNotStickBetweenSamples)
{
    ASSERT_TRUE(scanFormulaText("1/x"));
    int marked = 0;
    for (double x = -1; x <= 1; x += 0.25) {   // exact steps: hits 0 once
        mathFault = 0;
        evaluateFormula(x);
        // Adding the flag counts the faults because a marked sample sets it to 1.
        marked += mathFault;
    }
    EXPECT_EQ(marked, 1);
}

TEST(Faults, TotalLossGivesZeroAndALine)
{
    const struct {
        const char* formula;
        double x;
        const char* lines;
        double value;
        bool fault;
    } cases[] = {
        {"sin x", 3e9, "sin: TLOSS error\n", 0, false},
        {"cos x", -0x1.0000000000001p31, "cos: TLOSS error\n", 0, false},
        {"tan x", 1e300, "tan: TLOSS error\n", 0, false},
        {"1+sin x", 1e10, "sin: TLOSS error\n", -1, false},
        {"ctg x", 5e9, "tan: TLOSS error\n", 0, true},   // then 1/0
        {"sin x+cos x", 1e10, "sin: TLOSS error\ncos: TLOSS error\n", 0, false},
        {"sin exp x", 800, "sin: TLOSS error\n", 0, true},   // infinite argument after the overflow
        {"sin(x/0)", 1, "sin: TLOSS error\n", 0, true},
        {"sin log x", -1, "", 0, true},                    // NaN: a domain error, no line
        {"sin x", 0x1p31, "", -std::sin(0x1p31), false},   // up to 2^31 the value is used
        {"sin x", 0x1p27 + 3, "", -std::sin(0x1p27 + 3), false},
        // In the order of the passes: groups by their ")", then each run's functions.
        {"sin x+(cos x)", 1e10, "cos: TLOSS error\nsin: TLOSS error\n", 0, false},
        {"tan x*(sin x+(cos x))", 1e10, "cos: TLOSS error\nsin: TLOSS error\ntan: TLOSS error\n", 0, false},
        {"sin -x^cos x+tan x", 1e10, "cos: TLOSS error\ntan: TLOSS error\n", -std::sin(-1.0), false},
    };
    for (const auto& c : cases) {
        const Sample s = sample(c.formula, c.x);
        EXPECT_EQ(s.errorLines, c.lines) << c.formula << " at " << c.x;
        EXPECT_EQ(s.fault, c.fault) << c.formula << " at " << c.x;
        if (!c.fault) {
            EXPECT_EQ(s.value, c.value) << c.formula << " at " << c.x;
        }
    }
}

TEST(Faults, TotalLossLineLandsOnTheGraphicsScreen)
{
    useHeadless(Script{});
    setVideoMode(18);
    setTextPosition(5, 10);
    sample("sin x", 1e12);
    // One error line moves the text row from 5 to 6, which shows that it went through the screen's
    // text output and not to standard error alone.
    EXPECT_EQ(screen.textRow, 6);
    setVideoMode(-1);
}

TEST(Faults, TheSignalHandlerMarksTheSampleAndStays)
{
    ASSERT_TRUE(installFaultTrap());
    // More than one round is needed: if the handler were dropped after its first signal, the
    // second SIGFPE would end the process.
    for (int i = 0; i < 3; ++i) {
        mathFault = 0;
        std::raise(SIGFPE);
        EXPECT_EQ(mathFault, 1);
    }
}

TEST(FatalStopDeathTest, SystemErrorWritesBothTextsAndExitsWithThree)
{
    // This style runs the test program afresh for the child process, so the child does not depend
    // on threads or state of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The anchors make the pattern cover all of standard error, so "System error" appearing there
    // too would fail the match.
    EXPECT_EXIT(systemError(), ::testing::ExitedWithCode(3), "^\r\nAbnormal program termination\r\n$");
    EXPECT_EXIT(abnormalTermination(), ::testing::ExitedWithCode(3), "^\r\nAbnormal program termination\r\n$");
}

TEST(FatalStopDeathTest, SystemErrorShowsOnTheConsole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test sees standard error only: route standard output there.
    EXPECT_EXIT((std::fflush(stdout), dup2(2, 1), systemError()), ::testing::ExitedWithCode(3),
                "^System error\r\nAbnormal program termination\r\n$");
}

TEST(FatalStopDeathTest, OnTheGraphicsScreenTheTextsReachTheTerminalToo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs inside the child of the death test, so the graphics mode and the redirected output end
    // with it and do not reach other tests.
    auto stopInGraphics = [] {
        useHeadless(Script{});
        setVideoMode(18);
        // Text still buffered would otherwise be written after the redirection, land in standard
        // error and break the anchored match.
        std::fflush(stdout);
        dup2(2, 1);
        systemError();
    };
    EXPECT_EXIT(stopInGraphics(), ::testing::ExitedWithCode(3), "^System error\r\nAbnormal program termination\r\n$");
}

}   // namespace
