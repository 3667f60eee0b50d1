// picturesearch.cpp - where pictureplot finds its picture, and the one
// kind of file that is surely not a picture: a PNG.
#include "picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "device.h"
#include "streams.h"

#ifndef PICTURE_SHARE_FROM_BIN
#define PICTURE_SHARE_FROM_BIN "../share/funcplot"
#endif

namespace {

constexpr char pictureName[] = "function.dat";
constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// folder joined with a relative path, each leading "../" taking off one
// folder of it.
std::string joined(const std::string& folder, const char* relative)
{
    std::string::size_type end = folder.size();   // folder is folder[0, end)
    while (std::strncmp(relative, "../", 3) == 0 && end > 1) {
        std::string::size_type slash = folder.rfind('/', end - 1);
        if (slash == std::string::npos) break;
        end = slash == 0 ? 1 : slash;
        relative += 3;
    }
    std::string out(folder, 0, end);
    if (out.empty() || out.back() != '/') out += '/';
    out += relative;
    return out;
}

// Absent, as opposed to present but perhaps unreadable (which the load reports).
bool absent(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}   // namespace

std::vector<std::string> pictureSearchPlaces(const std::string& programFolder)
{
    std::vector<std::string> places{pictureName};
    if (programFolder.empty()) return places;
    places.push_back(joined(programFolder, PICTURE_SHARE_FROM_BIN "/") + pictureName);
    places.push_back(joined(programFolder, "") + pictureName);
    return places;
}

std::string runningProgramFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return "";
    if (slash == path) return "/";
    *slash = '\0';
    return path;
}

// Never blocks: a FIFO or a device without data reads as no signature.
bool isPngFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char head[sizeof pngSignature];
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    return n > 0 && hasPngSignature(head, size_t(n));
}

bool hasPngSignature(const unsigned char* bytes, size_t length)
{
    return length >= sizeof pngSignature && std::memcmp(bytes, pngSignature, sizeof pngSignature) == 0;
}

// The first place that exists is the picture, whatever it holds.
void loadScreenPictureFrom(const std::vector<std::string>& places)
{
    for (const std::string& place : places) {
        if (absent(place)) continue;
        const char* path = place.c_str();
        if (isPngFile(path))
            fprintf(stderr, "%s: %s is a PNG image, not a picture file (picturetool encode makes one)\n", programName(),
                    path);
        if (const char* why = loadScreenPictureFile(path)) fprintf(stderr, "%s: %s: %s\n", programName(), path, why);
        return;
    }
    std::string looked;
    for (size_t i = 0; i < places.size(); ++i)
        looked += (i == 0 ? "" : i + 1 == places.size() ? " or " : ", ") + places[i];
    fprintf(stderr, "%s: no picture file: looked for %s\n", programName(), looked.c_str());
}

void loadScreenPicture() { loadScreenPictureFrom(pictureSearchPlaces(runningProgramFolder())); }
