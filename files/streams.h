// streams.h - the standard streams of every program: never left closed,
// checked at exit, and the name its messages on them begin with.
#pragma once

// Which program is running: the window title and the first word of every
// message ("panelplot: ..."); "funcplot" until set, or when set empty.
void setProgramName(const char* name);
const char* programName();

// First in main: opens /dev/null on each of descriptors 0, 1 and 2 that is
// closed, so that no file opened later (the X connection, a screenshot,
// picturetool's output) takes its number and gets the lines meant for a
// standard stream; and makes exit check what was written to standard
// output and standard error, as coreutils do.  A write that failed, unless
// its reader has gone (a message nobody reads is lost, not fatal), makes a
// run that would end with status 0 end with status 1, after one line on
// standard error (only the status when standard error itself failed).
void guardStandardStreams();
