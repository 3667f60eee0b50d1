// The real programs as processes: odd picture files, a closed pipe, closed
// and full standard streams, picturetool's input (pipes, 16 bits, sizes,
// memory, its words) and its output rules, signals included.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pngwrite.h"

using namespace std::string_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The sanitizer build checks leaks at exit, which takes its own time.
#if defined(__SANITIZE_ADDRESS__)
constexpr double exitSlack = 2.0;
#else
constexpr double exitSlack = 0.0;
#endif

std::string makeFolder()
{
    std::string pattern = testing::TempDir() + "process_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern + "/";
}

void removeFolder(const std::string& folder)
{
    std::string command = "rm -rf '" + folder + "'";
    (void)system(command.c_str());
}

// Every name in a folder, dot names included.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readText(const std::string& path)
{
    std::string text;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        fclose(file);
    }
    return text;
}

// How launch starts a program: what descriptors 0, 1 and 2 are (-1:
// /dev/null), which of them to close (bits 0, 1, 2), a descriptor to give
// it as 3, and a bound on its address space.
struct Launch {
    int in = -1, out = -1, err = -1;
    unsigned closed = 0;
    int three = -1;
    rlim_t addressSpace = 0;
};

// Starts a program in `folder` as `how` says, with SDL's dummy video driver.
pid_t launch(const std::vector<std::string>& command, const std::string& folder, const Launch& how)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    dup2(how.in >= 0 ? how.in : null, 0);
    dup2(how.out >= 0 ? how.out : null, 1);
    dup2(how.err >= 0 ? how.err : null, 2);
    if (how.three == 3) fcntl(3, F_SETFD, 0);   // open across exec, as dup2 would leave it
    else if (how.three >= 0) dup2(how.three, 3);
    for (int fd = 0; fd <= 2; ++fd)
        if (how.closed & (1u << fd)) close(fd);
    if (how.addressSpace != 0) {
        const rlimit bound = {how.addressSpace, how.addressSpace};
        setrlimit(RLIMIT_AS, &bound);
    }
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Starts a program in `folder` with SDL's dummy video driver; -1 as a
// descriptor leaves /dev/null there.
pid_t start(const std::vector<std::string>& command, const std::string& folder, int out = -1, int err = -1)
{
    return launch(command, folder, Launch{.out = out, .err = err});
}

// The wait status once the process ends within `seconds`, else -1 (the
// process is then killed).
int waitFor(pid_t pid, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// True once the file at `path` holds `text`, polled for at most `seconds`.
bool waitForText(const std::string& path, const std::string& text, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (readText(path) != text) {
        if (Clock::now() >= end) return false;
        pause(0.01);
    }
    return true;
}

// A small valid picture file: a few items and runs.
void writePicture(const std::string& path)
{
    const unsigned char bytes[] = {0x03, 0x83, 0x0F, 0x80, 0x00, 0x0C, 0xFF, 0x09, 0xFF, 0x01};
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes, 1, sizeof bytes, file);
    fclose(file);
}

void writeText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

class Process : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        folder = makeFolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { removeFolder(folder); }
};

TEST_F(Process, PictureplotNeverBlocksOrTrapsOnItsPictureFile)
{
    // Each case: what function.dat is, the line on standard error, and the
    // stop request sent while the program runs (a 4 GiB file is still being
    // read when it comes).
    enum Kind { zeroLink, fifo, folderInstead, sparse4GiB };
    struct Case {
        Kind kind;
        const char* line;
        int signal;
    };
    const Case cases[] = {
        {zeroLink, "pictureplot: function.dat: a device, not a regular file\n", SIGTERM},
        {fifo, "pictureplot: function.dat: a FIFO, not a regular file\n", SIGINT},
        {folderInstead, "pictureplot: function.dat: a folder, not a regular file\n", SIGTERM},
        {sparse4GiB, "", SIGTERM},
        {sparse4GiB, "", SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string picture = folder + "function.dat";
        int made = 0;
        if (c.kind == zeroLink) made = symlink("/dev/zero", picture.c_str());
        if (c.kind == fifo) made = mkfifo(picture.c_str(), 0644);
        if (c.kind == folderInstead) made = mkdir(picture.c_str(), 0755);
        if (c.kind == sparse4GiB) {
            int fd = open(picture.c_str(), O_CREAT | O_WRONLY, 0644);
            made = fd < 0 ? -1 : ftruncate(fd, 4LL << 30);
            close(fd);
        }
        ASSERT_EQ(made, 0);
        const std::string errors = folder + "errors.txt";
        int err = open(errors.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        pid_t pid = start({PICTUREPLOT}, folder, -1, err);
        close(err);
        // The line says the file was looked at; a 4 GiB file gives none and
        // is stopped while being read, at a moment the test picks.
        if (c.kind == sparse4GiB) pause(0.2);
        else EXPECT_TRUE(waitForText(errors, c.line, 10)) << "no line within 10 s: " << readText(errors);
        EXPECT_TRUE(running(pid)) << "the program ended on its own";
        kill(pid, c.signal);
        const int status = waitFor(pid, 0.5 + exitSlack);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "not ended with status 0 within 0.5 s of the stop request";
        EXPECT_EQ(readText(errors), c.line);
        if (c.kind == folderInstead) rmdir(picture.c_str());
        else unlink(picture.c_str());
    }
}

TEST_F(Process, AClosedPipeLosesMessagesButNotThePrograms)
{
    // pictureplot writes why it has no picture; panelplot its banner;
    // picturetool its usage.  The reader of each has gone before.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    pid_t plot = start({PICTUREPLOT}, folder, pipeEnds[1], pipeEnds[1]);
    pid_t banner = start({PANELPLOT, "banner"}, folder, pipeEnds[1], pipeEnds[1]);
    pid_t tool = start({PICTURETOOL}, folder, pipeEnds[1], pipeEnds[1]);
    close(pipeEnds[1]);

    int status = waitFor(banner, 5);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "panelplot: " << status;
    status = waitFor(tool, 5);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 2) << "picturetool: " << status;
    pause(0.5);   // nothing shows that the write was made: time enough to end by it, if it would
    EXPECT_TRUE(running(plot)) << "pictureplot ended";
    kill(plot, SIGTERM);
    status = waitFor(plot, 2);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pictureplot: " << status;
}

int tool(const std::string& folder, const std::vector<std::string>& arguments, std::string* errors = nullptr)
{
    std::vector<std::string> command = {PICTURETOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string path = folder + ".errors";
    int err = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    const int status = waitFor(start(command, folder, -1, err), 30);
    close(err);
    if (errors != nullptr) *errors = readText(path);
    unlink(path.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Process, PicturetoolRefusesAnOutputThatIsNoRegularFile)
{
    writePicture(folder + "in.dat");
    struct stat before;
    // A device node like /dev/null, a FIFO, a socket and a folder.
    const std::string node = folder + "node", fifo = folder + "fifo", socketPath = folder + "socket",
                      sub = folder + "sub";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::vector<std::string> names = listing(folder);
    for (const std::string& out : {node, fifo, socketPath, sub}) {
        SCOPED_TRACE(out);
        ASSERT_EQ(lstat(out.c_str(), &before), 0);
        std::string errors;
        EXPECT_EQ(tool(folder, {"decode", "in.dat", out}, &errors), 1);
        EXPECT_NE(errors.find("not a regular file"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        struct stat after;
        ASSERT_EQ(lstat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    close(sock);
    EXPECT_EQ(listing(folder), names) << "something was left behind";
}

TEST_F(Process, PicturetoolWritesThroughASymbolicLink)
{
    writePicture(folder + "in.dat");
    ASSERT_EQ(mkdir((folder + "real").c_str(), 0755), 0);
    writePicture(folder + "real/old.png");   // the content to be replaced
    ASSERT_EQ(symlink("real/old.png", (folder + "link.png").c_str()), 0);
    ASSERT_EQ(symlink("real/new.png", (folder + "dangling.png").c_str()), 0);
    for (const char* out : {"link.png", "dangling.png"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(tool(folder, {"decode", "in.dat", out}), 0);
        struct stat st;
        ASSERT_EQ(lstat((folder + out).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still a link";
    }
    for (const char* written : {"real/old.png", "real/new.png"}) {
        const std::string bytes = readText(folder + written);
        EXPECT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << written << " holds the PNG";
    }
    EXPECT_EQ(listing(folder + "real"), (std::vector<std::string>{"new.png", "old.png"}));
}

TEST_F(Process, PicturetoolKilledAtAnyMomentLeavesNoTemporaryFile)
{
    writePicture(folder + "in.dat");
    // How long one decode takes, to spread the kills over it.
    const Clock::time_point begin = Clock::now();
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "out.png"}), 0);
    const double length = std::chrono::duration<double>(Clock::now() - begin).count();
    const std::string good = readText(folder + "out.png");
    std::mt19937 random(15);
    std::vector<std::string> mayBeLeft;   // the dot names of the runs killed by SIGKILL
    for (int i = 0; i < 200; ++i) {
        const int signal = i % 4 == 0 ? SIGTERM : i % 4 == 1 ? SIGINT : SIGKILL;
        pid_t pid = start({PICTURETOOL, "decode", "in.dat", "out.png"}, folder);
        pause(std::uniform_real_distribution<double>(0, length * 1.2)(random));
        kill(pid, signal);
        ASSERT_NE(waitFor(pid, 10), -1);
        // Only SIGKILL between the link and the rename can leave the dead
        // run's dot name; a later run removes it, unless that run is killed
        // before it gets so far.
        if (signal == SIGKILL) mayBeLeft.push_back(".out.png." + std::to_string(pid) + ".0");
        std::vector<std::string> names = listing(folder);
        std::erase_if(names, [&](const std::string& name) {
            return std::find(mayBeLeft.begin(), mayBeLeft.end(), name) != mayBeLeft.end();
        });
        ASSERT_EQ(names, (std::vector<std::string>{"in.dat", "out.png"})) << "after kill " << i;
        ASSERT_EQ(readText(folder + "out.png"), good) << "the old file or the new one, whole";
    }
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "out.png"}), 0);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"in.dat", "out.png"}));
}

TEST_F(Process, PicturetoolRemovesTheDotNameOfADeadRun)
{
    writePicture(folder + "in.dat");
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "out.png"}), 0);
    // A pid that is gone: a child that has ended and been waited for.
    pid_t gone = start({"/bin/true"}, folder);
    ASSERT_NE(waitFor(gone, 10), -1);
    const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
    writeText(folder + ".out.png." + dead + ".0", "left by a SIGKILL");
    writeText(folder + ".out.png." + dead + ".17", "left by a SIGKILL");
    // Not a dead run's name for out.png: kept.
    const std::vector<std::string> kept = {".out.png." + alive + ".0", ".out.png." + dead + ".x", ".out.png.notes",
                                           ".other.png." + dead + ".0"};
    for (const std::string& name : kept) writeText(folder + name, "someone else's");
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "out.png"}), 0);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"in.dat", "out.png"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(folder), expected);
}

TEST_F(Process, PicturetoolKeepsTheModeAndOwnerOfAReplacedFile)
{
    // Each case: the old file's mode (0: there is none), whether it belongs
    // to someone else (only root may give it back), the umask, and the mode
    // written.  Another hard link to the old file, where the file system has
    // them, keeps the old content.
    struct Case {
        mode_t old;
        bool otherOwner;
        mode_t mask;
        mode_t written;
    };
    const Case cases[] = {
        {0600, false, 022, 0600}, {0444, false, 022, 0444}, {0751, false, 077, 0751},
        {0640, true, 022, 0640},  {0, false, 022, 0644},    {0, false, 077, 0600},
    };
    writePicture(folder + "in.dat");
    const uid_t otherUid = 4321;
    const gid_t otherGid = 4322;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "old " << c.old << ", umask " << c.mask);
        if (c.otherOwner && geteuid() != 0) continue;   // only root may give a file away
        const std::string out = folder + "out.png", linked = folder + "linked.png";
        struct stat before {};
        bool hardLinks = false;
        if (c.old != 0) {
            writeText(out, "the old picture");
            ASSERT_EQ(chmod(out.c_str(), c.old), 0);
            if (c.otherOwner) {
                ASSERT_EQ(chown(out.c_str(), otherUid, otherGid), 0);
            }
            hardLinks = link(out.c_str(), linked.c_str()) == 0;   // where the file system has them
            ASSERT_EQ(stat(out.c_str(), &before), 0);
        }
        const mode_t mask = umask(c.mask);
        std::string errors;
        const int status = tool(folder, {"decode", "in.dat", "out.png"}, &errors);
        umask(mask);
        EXPECT_EQ(status, 0) << errors;
        struct stat after {};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.written) << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(after.st_uid, c.old == 0 ? geteuid() : before.st_uid);
        EXPECT_EQ(after.st_gid, c.old == 0 ? getegid() : before.st_gid);
        EXPECT_EQ(readText(out).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "out.png holds the PNG";
        if (c.old != 0) {
            EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
        }
        if (hardLinks) {
            EXPECT_EQ(readText(linked), "the old picture");
        }
        unlink(out.c_str());
        unlink(linked.c_str());
    }
}

TEST_F(Process, PicturetoolWritesALongNameAgainAndAgain)
{
    // The first run may name its file directly; the later ones replace it
    // through a temporary name, which must fit the folder's limit too.
    writePicture(folder + "in.dat");
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "in.png"}), 0);
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0 || limit > 255) limit = 255;
    for (size_t length : {size_t(250), size_t(limit)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".dat";
        for (int run = 1; run <= 3; ++run) {
            std::string errors;
            EXPECT_EQ(tool(folder, {"encode", "in.png", name}, &errors), 0) << "run " << run << ": " << errors;
        }
        EXPECT_EQ(listing(folder), (std::vector<std::string>{"in.dat", "in.png", name}));
        unlink((folder + name).c_str());
    }
}

TEST_F(Process, PicturetoolRefusesEndlessInput)
{
    std::string errors;
    const Clock::time_point begin = Clock::now();
    EXPECT_EQ(tool(folder, {"decode", "/dev/zero", "out.png"}, &errors), 1);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - begin).count(), 20);
    EXPECT_EQ(errors, "picturetool: /dev/zero: longer than 64 MiB, far beyond any picture\n");
    EXPECT_EQ(listing(folder), std::vector<std::string>{});
}

// ---- standard streams, input read once, memory and clear words ----

// The exit status of a program started by launch, -1 if it did not end
// within 30 s; its standard error in `errors` when that is given (how.err
// is then a file for it).
int run(const std::vector<std::string>& command, const std::string& folder, Launch how, std::string* errors = nullptr)
{
    const std::string path = folder + ".errors";
    if (errors != nullptr) how.err = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    const int status = waitFor(launch(command, folder, how), 30);
    if (errors != nullptr) {
        close(how.err);
        *errors = readText(path);
        unlink(path.c_str());
    }
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file of exactly these bytes.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    writeText(path, std::string(bytes.begin(), bytes.end()));
}

TEST_F(Process, PicturetoolReadsAPipeAFifoAndAFileAlike)
{
    // The project's picture and the PNG it decodes to, each given as a
    // file, on standard input, as a FIFO and as /dev/fd/3 (what a shell's
    // <(...) gives): the same output each way.
    signal(SIGPIPE, SIG_IGN);
    const std::string picture = readText(PROJECT_PICTURE);
    ASSERT_FALSE(picture.empty());
    writeText(folder + "in.dat", picture);
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "in.png"}), 0);
    ASSERT_EQ(mkfifo((folder + "in.fifo").c_str(), 0644), 0);
    struct Command {
        const char* verb;
        const char* in;
    };
    for (const Command& c : {Command{"decode", "in.dat"}, Command{"encode", "in.png"}}) {
        ASSERT_EQ(tool(folder, {c.verb, c.in, "file.out"}), 0);
        const std::string bytes = readText(folder + c.in), expected = readText(folder + "file.out");
        ASSERT_FALSE(expected.empty());
        for (const char* way : {"/dev/stdin", "in.fifo", "/dev/fd/3"}) {
            SCOPED_TRACE(std::string(c.verb) + " from " + way);
            int ends[2] = {-1, -1};
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            Launch how;
            if (strcmp(way, "/dev/stdin") == 0) how.in = ends[0];
            if (strcmp(way, "/dev/fd/3") == 0) how.three = ends[0];
            const std::string errorsPath = folder + "errors.txt";
            how.err = open(errorsPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
            const pid_t pid = launch({PICTURETOOL, c.verb, way, "piped.out"}, folder, how);
            close(ends[0]);   // the program's alone: its end makes writes fail, never wait
            close(how.err);
            // The writer waits at most as long as the program for it to
            // open the FIFO.
            std::thread feed([&] {
                int to = ends[1];
                if (strcmp(way, "in.fifo") == 0) {
                    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
                    while ((to = open((folder + way).c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
                           Clock::now() < end)
                        pause(0.001);
                    if (to >= 0) fcntl(to, F_SETFL, 0);
                }
                for (size_t done = 0; to >= 0 && done < bytes.size();) {
                    const ssize_t n = write(to, bytes.data() + done, bytes.size() - done);
                    if (n <= 0) break;
                    done += size_t(n);
                }
                if (to != ends[1] && to >= 0) close(to);
                close(ends[1]);
            });
            const int status = waitFor(pid, 30);
            feed.join();
            EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(errorsPath);
            EXPECT_TRUE(readText(folder + "piped.out") == expected) << "not the file's output";
            unlink((folder + "piped.out").c_str());
        }
    }
}

// A 640x350 RGB picture of random colours, as 8-bit samples.
TestPng randomPicture(unsigned seed)
{
    TestPng p{640, 350, PNG_COLOR_TYPE_RGB, 8};
    std::mt19937 random(seed);
    p.samples.resize(640 * 350 * 3);
    for (uint16_t& v : p.samples) v = uint16_t(random() & 255);
    return p;
}

TEST_F(Process, ASixteenBitPngEncodesAsItsEightBitCopy)
{
    // Neither has gAMA or sRGB, where libpng's simplified reader took 16
    // bits as linear light and encoded them brighter.  Random colours
    // meet every boundary between two of the 16.
    TestPng grey{640, 350, PNG_COLOR_TYPE_GRAY, 8};
    grey.samples.assign(640 * 350, 0x27);
    for (const TestPng& eight : {randomPicture(21), grey}) {
        TestPng sixteen = eight;
        sixteen.depth = 16;
        for (uint16_t& v : sixteen.samples) v = uint16_t(v * 257);
        writeBytes(folder + "8.png", writeTestPng(eight));
        writeBytes(folder + "16.png", writeTestPng(sixteen));
        ASSERT_EQ(tool(folder, {"encode", "8.png", "8.dat"}), 0);
        ASSERT_EQ(tool(folder, {"encode", "16.png", "16.dat"}), 0);
        EXPECT_TRUE(readText(folder + "8.dat") == readText(folder + "16.dat"));
    }
    std::string black;   // 0x27 is nearest to black: runs of 128 of colour 0
    for (int i = 0; i < 640 * 350 / 128; ++i) black += "\xFF\x00"s;
    EXPECT_TRUE(readText(folder + "16.dat") == black);
}

TEST_F(Process, PicturetoolNeedsLittleMemoryToRefuseAPngOfAnotherSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves far more address space than the bound";
#endif
    // Under 16 MiB of address space a picture encodes and decodes; a PNG
    // claiming any other size, followed by 196 KB of data, is refused from
    // its header; input that does not fit is one line and status 1.
    Launch how;
    how.addressSpace = rlim_t(16) << 20;
    writeText(folder + "in.dat", readText(PROJECT_PICTURE));
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "in.png"}), 0);
    std::string errors;
    EXPECT_EQ(run({PICTURETOOL, "encode", "in.png", "out.dat"}, folder, how, &errors), 0) << errors;
    EXPECT_EQ(run({PICTURETOOL, "decode", "in.dat", "out.png"}, folder, how, &errors), 0) << errors;
    struct Claim {
        uint32_t width, height;
    };
    const std::vector<unsigned char> data(196 << 10, 0x55);
    for (const Claim c :
         {Claim{8192, 8192}, Claim{65535, 65535}, Claim{2147483647, 2147483647}, Claim{640, 351}, Claim{1000000, 1}}) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        writeBytes(folder + "claims.png", claimedSizePng(c.width, c.height, data));
        EXPECT_EQ(run({PICTURETOOL, "encode", "claims.png", "out.dat"}, folder, how, &errors), 1);
        EXPECT_EQ(errors, "picturetool: claims.png: the picture is " + size + ", it must be 640x350\n");
    }
    EXPECT_EQ(run({PICTURETOOL, "decode", "/dev/zero", "zero.png"}, folder, how, &errors), 1);
    EXPECT_EQ(errors, "picturetool: out of memory\n");
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"claims.png", "in.dat", "in.png", "out.dat", "out.png"}));
}

TEST_F(Process, ClosedStandardDescriptorsAreOpenedOnDevNull)
{
    // Descriptor 0, 1 or 2 closed, and all three: picturetool writes what
    // it writes with all open, a refused run still ends with 1, and the
    // banner goes to /dev/null or where 1 points.  (The windows: in
    // closed_streams_window.sh.)
    writeText(folder + "in.dat", readText(PROJECT_PICTURE));
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "in.png"}), 0);
    ASSERT_EQ(tool(folder, {"encode", "in.png", "in.dat"}), 0);
    const std::string png = readText(folder + "in.png"), dat = readText(folder + "in.dat");
    for (unsigned closed : {1u, 2u, 4u, 7u}) {
        SCOPED_TRACE(testing::Message() << "closed: " << closed);
        Launch how;
        how.closed = closed;
        EXPECT_EQ(run({PICTURETOOL, "decode", "in.dat", "out.png"}, folder, how), 0);
        EXPECT_TRUE(readText(folder + "out.png") == png);
        EXPECT_EQ(run({PICTURETOOL, "encode", "in.png", "out.dat"}, folder, how), 0);
        EXPECT_TRUE(readText(folder + "out.dat") == dat);
        EXPECT_EQ(run({PICTURETOOL, "decode", "missing.dat", "missing.png"}, folder, how), 1);
        const std::string banner = folder + "banner.txt";
        for (const char* program : {PANELPLOT, PANELPLOT30}) {
            SCOPED_TRACE(program);
            how.out = open(banner.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
            EXPECT_EQ(run({program, "x"}, folder, how), 0);
            close(how.out);
            EXPECT_EQ(readText(banner).empty(), (closed & 2) != 0);
        }
        EXPECT_EQ(listing(folder), (std::vector<std::string>{"banner.txt", "in.dat", "in.png", "out.dat", "out.png"}));
    }
}

TEST_F(Process, WriteErrorsEndWithStatusOne)
{
    // Each case: the command, whether standard output and standard error
    // are /dev/full, the status and standard error.  A run that fails
    // anyway keeps its status; pictureplot says that its function.dat is a
    // PNG, then is stopped.
    struct Case {
        std::vector<std::string> command;
        bool fullOut, fullErr;
        int status;
        std::string errors;
    };
    const std::string noSpace = std::string(strerror(ENOSPC)) + "\n";
    const Case cases[] = {
        {{PANELPLOT, "x"}, true, false, 1, "panelplot: cannot write to standard output\n"},
        {{PANELPLOT30, "x"}, true, false, 1, "panelplot30: cannot write to standard output\n"},
        {{PANELPLOT, "x"}, true, true, 1, ""},
        {{PANELPLOT, "x"}, false, true, 0, ""},
        {{PICTURETOOL, "decode", "missing.dat", "out.png"}, false, true, 1, ""},
        {{PICTURETOOL}, false, true, 2, ""},
        {{PICTURETOOL, "decode", "in.dat", "out.png"}, true, true, 0, ""},
        {{PICTUREPLOT}, false, true, 1, ""},
        // --help and --version: what they say is still buffered at exit.
        {{PANELPLOT, "--help"}, true, false, 1, "panelplot: cannot write to standard output: " + noSpace},
        {{PANELPLOT30, "--version"}, true, false, 1, "panelplot30: cannot write to standard output: " + noSpace},
        {{PICTUREPLOT, "--help"}, true, false, 1, "pictureplot: cannot write to standard output: " + noSpace},
        {{PICTURETOOL, "--version"}, true, false, 1, "picturetool: cannot write to standard output: " + noSpace},
    };
    writePicture(folder + "in.dat");
    writeText(folder + "function.dat", "\x89PNG\r\n\x1a\n");
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + (c.command.size() > 1 ? " " + c.command[1] : "") + (c.fullOut ? ", out" : "") +
                     (c.fullErr ? ", err" : ""));
        Launch how;
        how.out = c.fullOut ? full : -1;
        std::string errors;
        const std::string path = folder + "errors.txt";
        how.err = c.fullErr ? full : open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        const pid_t pid = launch(c.command, folder, how);
        if (c.command.size() == 1 && c.command[0] == PICTUREPLOT) {
            pause(0.5);   // running until stopped: the dummy driver shows nothing to wait for
            kill(pid, SIGTERM);
        }
        const int status = waitFor(pid, 10 + exitSlack);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        if (!c.fullErr) {
            close(how.err);
            EXPECT_EQ(readText(path), c.errors);
        }
        unlink(path.c_str());
    }
    close(full);
}

// What a program writes on standard output and standard error, and its
// exit status (-1 if not ended in 10 s; a run still going after `stopAfter`
// seconds is sent SIGTERM).
struct Said {
    int status;
    std::string out, err;
};
Said said(const std::vector<std::string>& command, const std::string& folder, double stopAfter = 0)
{
    Launch how;
    how.out = open((folder + ".out").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    how.err = open((folder + ".err").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    const pid_t pid = launch(command, folder, how);
    if (stopAfter > 0) {
        pause(stopAfter);
        kill(pid, SIGTERM);
    }
    const int status = waitFor(pid, 10 + exitSlack);
    close(how.out);
    close(how.err);
    Said result{status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(folder + ".out"),
                readText(folder + ".err")};
    unlink((folder + ".out").c_str());
    unlink((folder + ".err").c_str());
    return result;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Process, HelpAndVersionAreAnsweredAloneAndInEnglish)
{
    // Exactly --help: an English usage naming the keys and the manual page;
    // exactly --version: the name and the project's version; both status 0.
    struct Answer {
        const char* program;
        const char* name;
        std::vector<std::string> help;   // parts of the usage, besides the manual page
    };
    const std::vector<std::string> keys = {
        "Enter", "arrow keys", "+ and -", "mouse wheel", "Esc", "Alt+Enter", "Print Screen, Ctrl+F5", "typing"};
    const Answer answers[] = {
        {PANELPLOT,
         "panelplot",
         {"Usage: panelplot\n", "up to 60 characters", "NEW", "EXIT", "slider", "banner", "At the y= prompt:\n"}},
        {PANELPLOT30,
         "panelplot30",
         {"Usage: panelplot30\n", "up to 30 characters", "NEW", "EXIT", "banner", "At the y= prompt:\n"}},
        {PICTUREPLOT,
         "pictureplot",
         {"Usage: pictureplot\n", "up to 30 characters", "NEW", "EXIT", "function.dat", "On the formula line"}},
        {PICTURETOOL, "picturetool", {"Usage: picturetool encode IN.png OUT.dat\n", "decode", "640 x 350"}},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        const Said help = said({a.program, "--help"}, folder);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(contains(help.out, "The manual: man "s + a.name + "\n")) << help.out;
        for (const std::string& part : a.help) EXPECT_TRUE(contains(help.out, part)) << part;
        if (a.program == std::string(PICTUREPLOT)) {
            EXPECT_FALSE(contains(help.out, "y=")) << "no y= prompt there";
        }
        if (a.program != std::string(PICTURETOOL)) {
            for (const std::string& key : keys) EXPECT_TRUE(contains(help.out, key)) << key;
        }
        size_t width = 0;
        for (size_t from = 0, end; (end = help.out.find('\n', from)) != std::string::npos; from = end + 1)
            width = std::max(width, end - from);
        EXPECT_LE(width, 80u);
        const Said version = said({a.program, "--version"}, folder);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, a.name + " (funcplot) "s + FUNCPLOT_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }

    // Any other command line is what it always was: the panel's banner,
    // picturetool's usage on standard error with status 2, and pictureplot
    // ignores it and runs until stopped.
    const std::vector<std::vector<std::string>> others = {
        {"x"}, {"--help", "x"}, {"--version", "--help"}, {"-h"}, {"--HELP"}, {"--help="}, {"help"}, {""}};
    for (const std::vector<std::string>& arguments : others) {
        SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
        for (const char* program : {PANELPLOT, PANELPLOT30}) {
            std::vector<std::string> command = {program};
            command.insert(command.end(), arguments.begin(), arguments.end());
            const Said banner = said(command, folder);
            EXPECT_EQ(banner.status, 0);
            EXPECT_TRUE(contains(banner.out, "1997\n") && !contains(banner.out, "Usage")) << banner.out;
        }
        std::vector<std::string> command = {PICTURETOOL};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const Said tool = said(command, folder);
        EXPECT_EQ(tool.status, 2);
        EXPECT_EQ(tool.out, "");
        EXPECT_TRUE(contains(tool.err, "usage: picturetool")) << tool.err;
        command[0] = PICTUREPLOT;
        writePicture(folder + "function.dat");
        const Said plot = said(command, folder, 0.5);   // time enough to end on its own, if it would
        EXPECT_EQ(plot.status, 0);                      // by SIGTERM, so it ran
        EXPECT_EQ(plot.out, "");
    }
}

TEST_F(Process, PicturetoolSaysWhatIsWrong)
{
    writeText(folder + "in.dat", readText(PROJECT_PICTURE));
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "in.png"}), 0);
    const std::string png = readText(folder + "in.png");
    writeText(folder + "cut.png", png.substr(0, png.size() / 2));
    writeText(folder + "empty.png", "");
    ASSERT_EQ(mkdir((folder + "adir").c_str(), 0755), 0);
    const std::vector<std::string> before = listing(folder);
    struct Case {
        std::vector<std::string> arguments;
        const char* line;
    };
    const Case cases[] = {
        {{"encode", "empty.png", "out.dat"}, "empty.png: empty file"},
        {{"encode", "cut.png", "out.dat"}, "cut.png: truncated PNG"},
        {{"encode", "in.dat", "out.dat"}, "in.dat: not a PNG file"},
        {{"encode", "adir", "out.dat"}, "adir: a folder, not a file"},
        {{"decode", "adir", "out.png"}, "adir: a folder, not a file"},
        {{"encode", "in.png", "missing/"}, "missing/: no such folder"},
        {{"encode", "in.png", "missing/out.dat"}, "missing/out.dat: no such folder"},
        {{"decode", "in.dat", "missing/out.png"}, "missing/out.png: no such folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string errors;
        EXPECT_EQ(tool(folder, c.arguments, &errors), 1);
        EXPECT_EQ(errors, "picturetool: " + std::string(c.line) + "\n");
    }
    EXPECT_EQ(listing(folder), before);
}

}   // namespace
