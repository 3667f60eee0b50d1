// headless.cpp - the test backend: screen in memory, input from a Script.
#include "headless.h"
#include "backend.h"
#include "device.h"
#include "screen.h"
#include "streams.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int mousePollLimit = 100000;

struct Headless final : Backend {
    Script script;
    size_t next = 0;    // step to take
    int idleLeft = 0;   // points still to let pass of the current idle step
    int pollsAfterEnd = 0;
    long long clock = 0;   // ms: one per input point, a pause its length
    HeadlessRun counts{};

    void start(const Script& s)
    {
        script = s;
        next = 0;
        idleLeft = 0;
        pollsAfterEnd = 0;
        clock = 0;
        counts = {};
    }

    long long milliseconds() override { return clock; }

    bool open(int, int, int) override { return true; }
    void close() override {}
    void warpPointer(int, int) override {}

    void present()
    {
        if (screen.changed) ++counts.presents;
        presented();
    }

    // One input point: at most one step.
    void takeStep()
    {
        const ScriptStep& s = script.steps[next];
        switch (s.kind) {
        case ScriptStep::Key:
            if (s.extended) {
                const int codes[2] = {s.code, s.scanCode};
                pushKeys(codes, 2);
            } else {
                pushKey(s.code);
            }
            ++next;
            break;
        case ScriptStep::Mouse:
            setPointerPosition(s.x, s.y);
            setPointerButtons(s.buttons);
            ++next;
            break;
        case ScriptStep::Wheel:
            addWheelNotches(s.notches);
            ++next;
            break;
        case ScriptStep::Idle:
            if (idleLeft == 0) idleLeft = s.points;
            if (idleLeft <= 1) {
                idleLeft = 0;
                ++next;
            } else {
                --idleLeft;
            }
            break;
        }
    }

    void pump(PumpPoint where) override
    {
        ++clock;
        present();
        if (next < script.steps.size()) {
            takeStep();
            return;
        }
        const bool keyPoint = where == PumpPoint::KeyWaiting || where == PumpPoint::ReadKey;
        if ((keyPoint && !keyQueued()) || ++pollsAfterEnd > mousePollLimit) {
            counts.endedByScript = true;
            throw HeadlessScriptEnd{};
        }
    }

    void pause(int microseconds) override
    {
        ++counts.pauses;
        clock += microseconds / 1000 - 1;   // the pump adds the last one
        pump(PumpPoint::Pause);
    }
};

Headless& headless()
{
    static Headless instance;
    return instance;
}

}   // namespace

void resetDeviceState()
{
    std::memset(&screen, 0, sizeof screen);
    resetKeyQueue();
    resetPointerState();
}

Script& Script::key(int code)
{
    steps.push_back({.kind = ScriptStep::Key, .code = code & 255});
    return *this;
}

Script& Script::extended(int scanCode)
{
    steps.push_back({.kind = ScriptStep::Key, .code = keyExtended, .extended = true, .scanCode = scanCode & 255});
    return *this;
}

Script& Script::type(const char* text)
{
    for (; text && *text; ++text) key(static_cast<unsigned char>(*text));
    return *this;
}

Script& Script::mouse(int x, int y, int buttons)
{
    steps.push_back({.kind = ScriptStep::Mouse, .x = x, .y = y, .buttons = buttons});
    return *this;
}

Script& Script::wheel(int notches)
{
    steps.push_back({.kind = ScriptStep::Wheel, .notches = notches});
    return *this;
}

Script& Script::idle(int count)
{
    if (count > 0) steps.push_back({.kind = ScriptStep::Idle, .points = count});
    return *this;
}

void useHeadless(const Script& script)
{
    resetKeyQueue();
    headless().start(script);
    setBackend(&headless());
}

HeadlessRun headlessCounts() { return headless().counts; }

HeadlessRun runHeadless(int (*entry)(int, char**), const Script& script, int argc, const char* const* argv)
{
    resetDeviceState();
    headless().start(script);
    setBackend(&headless());
    std::vector<std::string> words;
    if (argv) {
        for (int i = 0; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
    } else {
        words.emplace_back(programName());
        argc = 1;
    }
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    int status = 0;
    try {
        status = entry(argc, args.data());
    } catch (const HeadlessScriptEnd&) {
        HeadlessRun r = headless().counts;
        r.endedByScript = true;
        return r;
    }
    headless().present();
    HeadlessRun r = headless().counts;
    r.endedByScript = false;
    r.status = status;
    return r;
}
