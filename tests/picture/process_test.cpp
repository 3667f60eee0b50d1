// The real programs as processes: odd picture files, a closed pipe, and
// picturetool's output rules, signals included.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// Starts a program in `folder` with SDL's dummy video driver; -1 as a
// descriptor leaves /dev/null there.
pid_t start(const std::vector<std::string>& command, const std::string& folder, int out = -1, int err = -1)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(err >= 0 ? err : null, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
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
        pause(c.kind == sparse4GiB ? 0.2 : 0.5);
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
    pause(0.5);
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
    writeText(folder + ".out.png." + std::to_string(gone) + ".0", "left by a SIGKILL");
    writeText(folder + ".out.png.notes", "someone else's");
    ASSERT_EQ(tool(folder, {"decode", "in.dat", "out.png"}), 0);
    EXPECT_EQ(listing(folder), (std::vector<std::string>{".out.png.notes", "in.dat", "out.png"}));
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

}   // namespace
