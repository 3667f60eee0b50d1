// newfile.h - files that are complete before they get their name.
//
// A new file is written unnamed (O_TMPFILE, where the file system and
// /proc allow linking it in later) or, failing that, under a new dot name
// ".STEM.XXXXXX" in its folder; then it is linked to its real name, which
// never replaces anything (link and linkat fail with EEXIST).  Used by
// Print Screen and picturetool; POSIX only, no allocation but the names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Opens a new file for writing in `folder`: unnamed, else ".STEM.XXXXXX"
// there, named in dotName (mode 0666 less the umask).  -1 with errno.
int openUnnamedFile(const std::string& folder, const std::string& stem, std::string& dotName);

// Writes all of bytes, retrying on EINTR; false with errno on failure.
bool writeWhole(int fd, const std::vector<uint8_t>& bytes);

// Gives the file of fd (named dotName, or unnamed when dotName is empty)
// the new name path; false with errno (EEXIST when path is taken).
bool linkNew(int fd, const std::string& dotName, const std::string& path);
