// backend.cpp - which backend the device operations talk to.
#include "backend.h"
#include "headless.h"

#include <chrono>

namespace {
Backend* installed = nullptr;
}

void setBackend(Backend* backend) { installed = backend; }
Backend& currentBackend() { return installed ? *installed : headlessBackend(); }

long long Backend::milliseconds()
{
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}
