// fault.cpp - mathFault, the floating-point signal handler, the math error
// hook and the fatal stop.
//
// The evaluator finds its faults by testing results (mathops.h), so on this
// platform the arithmetic never raises the signal; the handler still marks
// the sample when the signal is sent.
#include "formula.h"
#include "device.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

volatile std::sig_atomic_t mathFault = 0;

namespace {

constexpr char terminationText[] = "\r\nAbnormal program termination\r\n";
constexpr char systemErrorText[] = "System error";

// A fault the processor raised itself (an integer division by zero, say)
// would strike again on return and loop for ever: that one ends the run.
void onFloatingPointInfo(int signal, siginfo_t* info, void*)
{
    if (info != nullptr && info->si_code > 0) {
        (void)!write(STDERR_FILENO, terminationText, sizeof terminationText - 1);
        _exit(3);
    }
    onFloatingPointSignal(signal);
}

}   // namespace

void onFloatingPointSignal(int) { mathFault = 1; }

bool installFaultTrap()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFloatingPointInfo;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGFPE, &action, nullptr) == 0;
}

void mathErrorHook(const char* name)
{
    char line[32];
    std::snprintf(line, sizeof line, "%s: TLOSS error\n", name);
    errorConsoleWrite(line);
}

// _Exit rather than exit: the fatal stop neither restores the screen nor
// frees anything, so no atexit handler or static destructor (the window
// backend's among them) may run; the streams are flushed here instead.
void abnormalTermination()
{
    std::fflush(stdout);
    errorConsoleWrite(terminationText);   // standard error, and the screen when it is up
    std::fflush(stderr);
    std::_Exit(3);
}

// The window vanishes with the process, so on the graphics screen the text
// goes to the terminal as well.
void systemError()
{
    consoleWrite(systemErrorText, int(sizeof systemErrorText - 1));
    if (graphicsActive()) std::fputs(systemErrorText, stdout);
    abnormalTermination();
}
