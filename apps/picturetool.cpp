// picturetool - converts between PNG and pictureplot's picture files.
//
//   picturetool encode IN.png OUT.dat   640x350 PNG to a picture file
//   picturetool decode IN.dat OUT.png   a picture file as pictureplot draws it
//                                       (a PNG given as IN is refused)
//
// Encoding maps each pixel to the nearest palette colour.  Decoding draws
// through pictureplot's own loader, so the reader's translations show.
// IN is read once, whatever it is (a pipe, a FIFO, a file), up to 64 MiB.
// OUT must be a regular file or new; a symbolic link is written through.
// The new file is complete and synced before it takes OUT's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "device.h"
#include "headless.h"
#include "newfile.h"
#include "options.h"
#include "picture.h"
#include "pngfile.h"
#include "screen.h"
#include "streams.h"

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
            "       picturetool decode IN.dat OUT.png\n"
            "       picturetool --help | --version\n");
    return 2;
}

void printUsage()
{
    printf(
        "Usage: picturetool encode IN.png OUT.dat\n"
        "       picturetool decode IN.dat OUT.png\n"
        "       picturetool --help | --version\n"
        "\n"
        "Converts between PNG images and pictureplot's picture files (function.dat),\n"
        "640 x 350 pixels of 16 colours.\n"
        "\n"
        "  encode    a 640 x 350 PNG to a picture file, each colour the nearest of\n"
        "            the 16 (transparent pixels black)\n"
        "  decode    a picture file to a PNG, exactly as pictureplot draws it\n"
        "\n"
        "IN may be a pipe or a FIFO; OUT is replaced only once the new file is\n"
        "complete.  Status 0 on success, 1 on failure (one line on standard error),\n"
        "2 for a wrong command line.\n"
        "The manual: man picturetool\n");
}

// ---- the input ----
// Read once, so that a pipe, a FIFO or a file give the same: decode takes
// all of it, encode as much as the PNG needs; neither more than inputLimit.

constexpr uint64_t inputLimit = uint64_t(64) << 20;   // no picture comes near

// IN opened for reading: any kind of file but a folder; -1 with why.
int openInput(const char* in, std::string& why)
{
    const int fd = open(in, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        why = "a folder, not a file";
        return -1;
    }
    return fd;
}

// All of IN, growing the buffer as it comes; false with why.
bool readInput(const char* in, std::vector<unsigned char>& bytes, std::string& why)
{
    const int fd = openInput(in, why);
    if (fd < 0) return false;
    size_t used = 0;
    for (;;) {
        if (used == bytes.size() && used < inputLimit)
            bytes.resize(std::min<size_t>(std::max<size_t>(2 * used, 65536), inputLimit));
        unsigned char more;   // past the limit: one byte says there is more
        unsigned char* to = used < bytes.size() ? bytes.data() + used : &more;
        const ssize_t got = read(fd, to, used < bytes.size() ? bytes.size() - used : 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || to == &more) {
            const int error = got < 0 ? errno : 0;
            close(fd);
            bytes.resize(used);
            if (got > 0) why = "longer than " + std::to_string(inputLimit >> 20) + " MiB, far beyond any picture";
            else if (error) why = strerror(error);
            return got == 0;
        }
        used += size_t(got);
    }
}

// ---- the output file ----
// OUT is replaced only if it is a regular file (a symbolic link is
// followed to the file it names); the new content is complete and on disk
// before it gets the name (newfile.h), whose temporary name a signal removes.

// A stop request: the unfinished temporary name goes, then the program.
void onFatalSignal(int signal)
{
    removeUnfinishedNames();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

struct Output {
    std::string path;     // the file replaced or made: OUT, or what its links name
    std::string folder;   // the folder that holds it
    std::string name;     // its last component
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
    // "No such file or directory" would not say which is missing.
    struct stat folder;
    if (stat(output.folder.c_str(), &folder) != 0) {
        why = errno == ENOENT ? "no such folder" : strerror(errno);
        return false;
    }
    if (output.name.empty()) {
        why = "an empty file name";
        return false;
    }
    return true;
}

// Writes `bytes` as the output: data and name synced, so a crash leaves
// the old file or the new one.
int writeOutput(const Output& output, const std::vector<unsigned char>& bytes, const char* out)
{
    if (!replaceFile(output.folder, output.name, bytes)) return fail(out, strerror(errno));
    return 0;
}

int encode(const char* in, const char* out)
{
    Output output;
    std::string why;
    if (!resolveOutput(out, output, why)) return fail(out, why.c_str());
    PngInput input;
    input.fd = openInput(in, why);
    if (input.fd < 0) return fail(in, why.c_str());
    input.limit = inputLimit;
    // Any other size is refused from the header, before a pixel is decoded.
    char reason[160];
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    const bool read =
        readPngFrom(input, {pictureRowWidth, pictureHeight, true}, width, height, rgb, reason, sizeof reason);
    close(input.fd);
    if (!read) return fail(in, reason);

    static uint8_t pixels[picturePixels];
    nearestPaletteColours(rgb.data(), pixels, picturePixels);
    std::vector<unsigned char> bytes = encodePicture(pixels);

    return writeOutput(output, bytes, out);
}

int decode(const char* in, const char* out)
{
    Output output;
    std::string why;
    if (!resolveOutput(out, output, why)) return fail(out, why.c_str());
    std::vector<unsigned char> bytes;
    if (!readInput(in, bytes, why)) return fail(in, why.c_str());
    if (hasPngSignature(bytes.data(), bytes.size()))
        return fail(in, "a PNG image, not a picture file (picturetool encode makes one)");
    useHeadless(Script{});
    setVideoMode(16);
    static PictureReader reader;   // 64 KiB: kept off the stack
    openPictureReader(reader, bytes.data(), bytes.size());
    drawPicture(reader);

    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = screenRgb(0, width, height);
    std::vector<unsigned char> png;
    if (!encodePng(width, height, pixels, png)) return fail(out, "cannot make the PNG");
    return writeOutput(output, png, out);
}

}   // namespace

int main(int argc, char** argv)
{
    guardStandardStreams();   // before anything opens a file
    setProgramName("picturetool");
    std::signal(SIGPIPE, SIG_IGN);   // a message nobody reads is lost, not fatal
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onFatalSignal);
    if (answerOption(argc, argv, printUsage)) return 0;
    if (argc != 4) return usage();
    try {
        if (strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
        if (strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "picturetool: out of memory\n");
        return 1;
    }
    return usage();
}
