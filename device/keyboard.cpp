// keyboard.cpp - the key queue between the backend and the program.
#include "device.h"
#include "screen.h"
#include "backend.h"

namespace {

constexpr int queueSize = 256;
int queue[queueSize];
int head, count;

} // namespace

void resetKeyQueue() { head = count = 0; }

bool pushKeys(const int* codes, int n)
{
    if (n < 0 || count + n > queueSize) return false;
    for (int i = 0; i < n; ++i) queue[(head + count++) % queueSize] = codes[i] & 255;
    return true;
}

void pushKey(int code) { pushKeys(&code, 1); }
bool keyQueued() { return count > 0; }

int popKey()
{
    if (count == 0) return 0;
    const int code = queue[head];
    head = (head + 1) % queueSize;
    --count;
    return code;
}

bool keyWaiting()
{
    currentBackend().pump(PumpPoint::KeyWaiting);
    return keyQueued();
}

int readKey()
{
    do currentBackend().pump(PumpPoint::ReadKey);
    while (!keyQueued());
    return popKey();
}
