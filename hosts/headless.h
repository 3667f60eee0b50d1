// headless.h - the test backend: the screen in memory, input from a script.
// For the tests, the tools, the benchmarks and the fuzz targets; no program
// links it.
//
// A Script is a list of steps.  Every point where the program looks for
// input (key waiting, read key, mouse read, pause) takes at most one step:
// a key step queues its codes, a mouse step sets position and buttons, a
// wheel step rolls the wheel (addWheelNotches), an idle step lets that many
// such points pass with nothing new.  So a mouse step with a button and the
// next one without it are a tap between two input points.  When the
// script is used up and no key is queued, the next key-waiting or read-key
// ends the run (the program has had its chance to redraw by then); so does
// polling only the mouse for 100000 more points after the script's end.
// The run ends by throwing HeadlessScriptEnd from that input point, which
// runHeadless catches: code between must let it pass (no catch (...)).
// Every input point presents (counts a frame) when the screen changed.
// Headless never calls exit() and never waits; its clock
// (clockMilliseconds) counts one millisecond per input point, and a pause
// its own length.
#pragma once

#include "keycodes.h"   // the codes a script's key steps carry

#include <string>
#include <vector>

struct ScriptStep {
    enum Kind { Key, Mouse, Wheel, Idle } kind;
    int code = 0;            // Key: the code queued (keyExtended for an extended key)
    bool extended = false;   // Key: scanCode is queued right after code, in the same step
    int scanCode = 0;
    int x = 0, y = 0;   // Mouse: the pointer's position
    int buttons = 0;    // Mouse: the button bits
    int notches = 0;    // Wheel: away from the user positive
    int points = 0;     // Idle: how many input points pass with nothing new
};

struct Script {
    std::vector<ScriptStep> steps;
    Script& key(int code);            // one code
    Script& extended(int scanCode);   // 0 then the scan code, one step
    Script& type(const char* text);   // each character a key step
    Script& mouse(int x, int y, int buttons = 0);
    Script& wheel(int notches);   // away from the user positive
    Script& idle(int count);
};

struct HeadlessRun {
    bool endedByScript;   // true: the script ran out; false: the program returned
    int status;           // the program's return value when it returned
    int pauses;           // shortPause calls
    int presents;         // frames that would have been presented
};

// Runs entry(argc, argv) on the headless backend with the script, from the
// device state of program start (resetDeviceState).  argv null: just the
// program name.  The headless backend stays installed afterwards.
HeadlessRun runHeadless(int (*entry)(int, char**), const Script& script, int argc = 1,
                        const char* const* argv = nullptr);

// Installs the headless backend with a script for code that is driven
// directly rather than through a program entry (unit tests).  Clears the
// key queue and the counts; the screen and pointer are left as they are.
// Its script end throws HeadlessScriptEnd to the caller.
void useHeadless(const Script& script);

// What ends a headless run; thrown from an input point.
struct HeadlessScriptEnd {};

// The counts of the headless backend since the last runHeadless/useHeadless.
HeadlessRun headlessCounts();

// The whole device state back to program start: text mode, blank pages,
// no keys, the pointer as at its reset, mouseX/Y/Buttons 0.  The backend
// installed stays.
void resetDeviceState();
