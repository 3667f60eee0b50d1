// streams.cpp - descriptors 0, 1 and 2 kept open, their writes checked at
// exit, and the program's name that its messages begin with.
#include "streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char* currentName = "funcplot";
}

void setProgramName(const char* name) { currentName = name && *name ? name : "funcplot"; }
const char* programName() { return currentName; }

#ifndef __EMSCRIPTEN__
namespace {

// The write end of a pipe or socket whose reader has closed it.
bool readerGone(int fd)
{
    pollfd p = {fd, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

// A stream whose writes failed, flushed first: 0 if none failed, else the
// errno of the failure when it is known now, -1 when it is not.
int failure(std::FILE* stream)
{
    const bool before = std::ferror(stream) != 0;
    errno = 0;
    const bool flush = std::fflush(stream) != 0;
    if (!before && !flush) return 0;
    if (readerGone(fileno(stream))) return 0;
    return flush && errno != 0 ? errno : -1;
}

// After every other exit handler: a failed write turns status 0 into 1.
void checkStreams(int status, void*)
{
    const int out = failure(stdout);
    if (out != 0) {
        if (out > 0) std::fprintf(stderr, "%s: cannot write to standard output: %s\n", programName(), strerror(out));
        else std::fprintf(stderr, "%s: cannot write to standard output\n", programName());
    }
    const int err = failure(stderr);
    if ((out != 0 || err != 0) && status == 0) _exit(1);
}

}   // namespace

void guardStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself, as those below it are open.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) close(null);
    }
    on_exit(checkStreams, nullptr);
}
#else
// A page writes to the browser's console: nothing to guard.
void guardStandardStreams() {}
#endif
