// backend.cpp - which backend the device operations talk to.
#include "backend.h"

Backend& defaultBackend();   // headless.cpp

namespace {
Backend* installed = nullptr;
}

void setBackend(Backend* backend) { installed = backend; }
Backend& currentBackend() { return installed ? *installed : defaultBackend(); }
