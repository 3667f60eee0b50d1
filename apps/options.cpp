// options.cpp - --help and --version.
#include "options.h"

#include "device.h"

#include <cstdio>
#include <cstring>

bool answerOption(int argc, char** argv, void (*printUsage)())
{
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (funcplot) %s\n", programName(), FUNCPLOT_VERSION);
        return true;
    }
    return false;
}
