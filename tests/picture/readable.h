// readable.h - the byte rule picture writers keep: no 13 before a 10, no 26.
#pragma once

#include <cstddef>
#include <vector>

// Index of the first byte the reader would change or stop at; size() if none.
inline size_t firstUnreadableByte(const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 26) return i;
        if (bytes[i] == 13 && i + 1 < bytes.size() && bytes[i + 1] == 10) return i;
    }
    return bytes.size();
}
