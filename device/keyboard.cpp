// keyboard.cpp - the key queue between the backend and the program.
#include "device.h"
#include "screen.h"
#include "backend.h"

namespace {

constexpr int queueSize = 256;
// Each entry is a code in its low byte; the flags keep the two codes of
// an extended key together when the queue has to make room.
constexpr int firstOfPair = 0x100, secondOfPair = 0x200;
int queue[queueSize];
int head, count;
unsigned long taken;

int takeEntry()
{
    const int entry = queue[head];
    head = (head + 1) % queueSize;
    --count;
    return entry;
}

// Drops the oldest key the program has not begun to read, so the newest
// keys (an Esc after a burst) are the ones that stay.
void dropOldestKey()
{
    int begun = -1;   // the second code of a key whose 0 was already read
    if (queue[head] & secondOfPair) begun = takeEntry();
    if (count > 0) {
        const bool pair = takeEntry() & firstOfPair;
        if (pair && count > 0) takeEntry();
    }
    if (begun >= 0) {
        head = (head + queueSize - 1) % queueSize;
        queue[head] = begun;
        ++count;
    }
}

}   // namespace

void resetKeyQueue() { head = count = 0; }

bool pushKeys(const int* codes, int n)
{
    if (n < 1 || n > 2) return false;
    const bool pair = n == 2;
    while (count + n > queueSize) dropOldestKey();
    for (int i = 0; i < n; ++i) {
        const int flag = !pair ? 0 : i == 0 ? firstOfPair : secondOfPair;
        queue[(head + count++) % queueSize] = (codes[i] & 255) | flag;
    }
    return true;
}

void pushKey(int code) { pushKeys(&code, 1); }
bool keyQueued() { return count > 0; }
int keyQueueRoom() { return queueSize - count; }
unsigned long keysTaken() { return taken; }

int popKey()
{
    if (count == 0) return 0;
    ++taken;
    return takeEntry() & 255;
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
