// picturetool - converts between PNG and pictureplot's picture files.
//
//   picturetool encode IN.png OUT.dat   640x350 PNG to a picture file
//   picturetool decode IN.dat OUT.png   a picture file as pictureplot draws it
//                                       (a PNG given as IN is refused)
//
// Encoding maps each pixel to the nearest palette colour.  Decoding draws
// through pictureplot's own loader, so the reader's translations show.
// OUT must be a regular file or new; a symbolic link is written through.
// The new file is complete and synced before it takes OUT's place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device.h"
#include "headless.h"
#include "newfile.h"
#include "picture.h"
#include "pngfile.h"
#include "screen.h"

namespace {

int fail(const char* path, const char* reason)
{
    fprintf(stderr, "picturetool: %s: %s\n", path, reason);
    return 1;
}

int usage()
{
    fprintf(stderr,
            "usage: picturetool encode IN.png OUT.dat\n"
            "       picturetool decode IN.dat OUT.png\n");
    return 2;
}

// The palette index closest in RGB; ties go to the lower index.
uint8_t nearestColour(uint32_t rgb)
{
    int best = 0;
    long bestDistance = -1;
    for (int c = 0; c < 16; ++c) {
        long dr = static_cast<long>((rgb >> 16) & 255) - static_cast<long>((paletteRgb[c] >> 16) & 255);
        long dg = static_cast<long>((rgb >> 8) & 255) - static_cast<long>((paletteRgb[c] >> 8) & 255);
        long db = static_cast<long>(rgb & 255) - static_cast<long>(paletteRgb[c] & 255);
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

// ---- the output file ----
// OUT is replaced only if it is a regular file (a symbolic link is
// followed to the file it names); the new content is complete and on disk
// before it gets the name.  The temporary file has no name at all where the
// file system allows (O_TMPFILE), else a dot name that a signal removes.

char temporaryName[4096];
volatile std::sig_atomic_t temporaryNamed = 0;

void onFatalSignal(int signal)
{
    if (temporaryNamed) unlink(temporaryName);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// SIGINT, SIGTERM and SIGHUP held back while a temporary name comes or goes.
struct HeldSignals {
    sigset_t old;
    HeldSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void nameTemporary(const std::string& name)
{
    snprintf(temporaryName, sizeof temporaryName, "%s", name.c_str());
    temporaryNamed = 1;
}

struct Output {
    std::string path;     // the file replaced or made: OUT, or what its links name
    std::string folder;   // the folder that holds it
    std::string name;     // its last component
    int fd = -1;
    std::string temporary;   // the dot name, when the file has one
};

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from `out` to the file to write, which must be a
// regular file or not exist yet.
bool resolveOutput(const char* out, Output& output, std::string& why)
{
    std::string path = out;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                why = strerror(errno);
                return false;
            }
            break;   // a new file
        }
        if (S_ISREG(st.st_mode)) break;
        if (!S_ISLNK(st.st_mode)) {
            why = std::string(fileKind(st.st_mode)) + "; left as it is";
            return false;
        }
        if (links == 40) {
            why = strerror(ELOOP);
            return false;
        }
        std::vector<char> target(st.st_size > 0 ? size_t(st.st_size) + 1 : 4096);
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || size_t(n) >= target.size()) {
            why = n < 0 ? strerror(errno) : "the link changed while it was read";
            return false;
        }
        std::string next(target.data(), size_t(n));
        path = next[0] == '/' ? next : folderOf(path) + "/" + next;
    }
    output.path = path;
    output.folder = folderOf(path);
    size_t slash = path.rfind('/');
    output.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (output.name.empty()) {
        why = strerror(EISDIR);
        return false;
    }
    return true;
}

// The temporary file in the output's folder: unnamed if the file system
// and /proc allow linking it in later, else ".NAME.XXXXXX".
bool openOutput(Output& output, std::string& why)
{
    HeldSignals held;
    output.fd = openUnnamedFile(output.folder, output.name, output.temporary);
    if (output.fd < 0) {
        why = strerror(errno);
        return false;
    }
    if (!output.temporary.empty()) nameTemporary(output.temporary);
    return true;
}

void abandonOutput(Output& output)
{
    if (output.fd >= 0) close(output.fd);
    output.fd = -1;
    if (!output.temporary.empty()) {
        HeldSignals held;
        unlink(output.temporary.c_str());
        temporaryNamed = 0;
        output.temporary.clear();
    }
}

// Removes the dot names ".NAME.PID.N" of runs that are gone: Linux cannot
// link an unnamed file over an existing one, so a SIGKILL in the moment
// between the link and the rename leaves one behind.
void removeStaleLinks(const Output& output)
{
    DIR* folder = opendir(output.folder.c_str());
    if (!folder) return;
    const std::string prefix = "." + output.name + ".";
    while (const dirent* entry = readdir(folder)) {
        const char* rest = entry->d_name;
        if (strncmp(rest, prefix.c_str(), prefix.size()) != 0) continue;
        char* end = nullptr;
        const long pid = strtol(rest + prefix.size(), &end, 10);
        if (pid <= 0 || end == rest + prefix.size() || *end != '.' || !end[1]) continue;
        if (strspn(end + 1, "0123456789") != strlen(end + 1)) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        unlink((output.folder + "/" + entry->d_name).c_str());
    }
    closedir(folder);
}

// Gives the written file its name: an unnamed file is linked in directly
// when the name is free, else through a dot name renamed over the old file.
bool nameOutput(Output& output)
{
    if (output.temporary.empty()) {
        if (linkNew(output.fd, "", output.path)) return true;
        if (errno != EEXIST) return false;
        removeStaleLinks(output);
        HeldSignals held;
        for (int attempt = 0;; ++attempt) {
            std::string name =
                output.folder + "/." + output.name + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
            if (linkNew(output.fd, "", name)) {
                output.temporary = name;
                nameTemporary(name);
                break;
            }
            if (errno != EEXIST || attempt == 100) return false;
        }
    }
    HeldSignals held;
    if (rename(output.temporary.c_str(), output.path.c_str()) != 0) return false;
    temporaryNamed = 0;
    output.temporary.clear();
    return true;
}

// Writes `bytes` as the output: data and name synced, so a crash leaves
// the old file or the new one.
int writeOutput(Output& output, const std::vector<unsigned char>& bytes, const char* out)
{
    std::string why;
    if (!openOutput(output, why)) return fail(out, why.c_str());
    if (!writeWhole(output.fd, bytes) || fsync(output.fd) != 0 || !nameOutput(output)) {
        int error = errno;
        abandonOutput(output);
        return fail(out, strerror(error));
    }
    close(output.fd);
    output.fd = -1;
    int folder = open(output.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

int encode(const char* in, const char* out)
{
    Output output;
    std::string why;
    if (!resolveOutput(out, output, why)) return fail(out, why.c_str());
    char reason[160];
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    if (!readPng(in, width, height, rgb, reason, sizeof reason)) return fail(in, reason);
    if (width != pictureRowWidth || height != pictureHeight) {
        snprintf(reason, sizeof reason, "the picture is %dx%d, it must be %dx%d", width, height, pictureRowWidth,
                 pictureHeight);
        return fail(in, reason);
    }

    static uint8_t pixels[picturePixels];
    for (int i = 0; i < picturePixels; ++i) pixels[i] = nearestColour(rgb[i]);
    std::vector<unsigned char> bytes = encodePicture(pixels);

    return writeOutput(output, bytes, out);
}

int decode(const char* in, const char* out)
{
    Output output;
    std::string why;
    if (!resolveOutput(out, output, why)) return fail(out, why.c_str());
    if (isPngFile(in)) return fail(in, "a PNG image, not a picture file (picturetool encode makes one)");
    useHeadless(Script{});
    setVideoMode(16);
    // Any stream but a folder, up to a length no picture comes near.
    const PictureFileRules rules = {false, uint64_t(64) << 20};
    if (const char* error = loadScreenPictureFile(in, rules)) return fail(in, error);

    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = screenRgb(0, width, height);
    std::vector<unsigned char> png;
    if (!encodePng(width, height, pixels, png)) return fail(out, "cannot make the PNG");
    return writeOutput(output, png, out);
}

}   // namespace

int main(int argc, char** argv)
{
    setProgramName("picturetool");
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onFatalSignal);
    if (argc != 4) return usage();
    if (strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
    if (strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    return usage();
}
