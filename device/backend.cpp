// backend.cpp - which backend the device operations talk to.
#include "backend.h"
#include "headless.h"

namespace {
Backend* installed = nullptr;
}

void setBackend(Backend* backend) { installed = backend; }
Backend& currentBackend() { return installed ? *installed : headlessBackend(); }
