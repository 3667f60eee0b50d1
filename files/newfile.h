// newfile.h - files that are complete before they get their name.
//
// A file is written unnamed (O_TMPFILE) and linked in; where the file
// system refuses the unnamed file or the link (vfat, exFAT, some FUSE and
// network file systems), it is written under a dot name ".BASE.PID.N" in
// the same folder, synced, and renamed.  A dot name is the only thing a
// SIGKILL can leave; the next call into the folder for the same BASE
// removes those whose process is gone.  Dot names never exceed the
// folder's name limit: a long BASE is cut.  Used by Print Screen and
// picturetool; POSIX (Linux) only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes bytes as a new file in folder under the first free name of
// nameFor(1), nameFor(2), ... ("" when there is none left), never
// replacing a file: atomically where the file system links or renames
// without replacing, else by creating the name exclusively and writing it.
// Mode 0666 less the umask.  The name given goes to named; false with errno.
bool saveNewFile(const std::string& folder, const std::string& base, const std::vector<uint8_t>& bytes,
                 const std::function<std::string(int)>& nameFor, std::string& named);

// Puts a file of bytes in the place of folder/name, a regular file or
// none, in one step.  A replaced file's permission bits are kept, and its
// owner and group where the process may set them; a new file gets 0666
// less the umask.  Hard links to the old file keep the old content.  The
// dot names' base is name.  false with errno.
bool replaceFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes);

// Removes the names this process has made but not yet finished; for a
// fatal signal's handler (async-signal-safe).  The functions above hold
// SIGINT, SIGTERM and SIGHUP back while such a name comes or goes.
void removeUnfinishedNames();
