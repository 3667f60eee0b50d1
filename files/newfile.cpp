// newfile.cpp - files that are complete before they get their name.
#include "newfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A name made in a folder and not finished: a fatal signal removes it.
struct Unfinished {
    volatile std::sig_atomic_t set = 0;
    int folder = -1;
    char name[NAME_MAX + 1] = "";
};
Unfinished unfinished[2];
enum { dotSlot, copySlot };   // the dot name; a copy under the final name while it is written

constexpr int dotNameTries = 100;            // N of .BASE.PID.N: two digits at most
constexpr size_t dotNameRoom = 3 + 10 + 2;   // its three dots, a PID's ten digits and N
constexpr int ownMode = S_IRUSR | S_IWUSR;   // until the content is written

// SIGINT, SIGTERM and SIGHUP held back while a name comes or goes, so a
// handler finds each name either recorded or finished.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Records a name just made in folder (signals held).
void hold(int slot, int folder, const std::string& name)
{
    Unfinished& u = unfinished[slot];
    if (name.size() >= sizeof u.name) return;
    std::memcpy(u.name, name.c_str(), name.size() + 1);
    u.folder = folder;
    u.set = 1;
}

// Forgets a recorded name, removing it first when asked (signals held).
void release(int slot, bool remove)
{
    Unfinished& u = unfinished[slot];
    const int error = errno;
    if (u.set && remove) unlinkat(u.folder, u.name, 0);
    u.set = 0;
    errno = error;
}

// Writes all of bytes, retrying on EINTR; false with errno on failure.
bool writeWhole(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// What the new file gets: a replaced file's permission bits, owner and
// group, else 0666 less the umask.
struct Attributes {
    mode_t mode = 0;
    bool keepOwner = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// A new file's: 0666 less the umask.
Attributes newFileAttributes()
{
    const mode_t mask = umask(0);
    umask(mask);
    return {mode_t(0666 & ~mask)};
}

// The content of a file made with ownMode: owner, bytes, mode, all synced.
// The mode comes after the bytes, as a read-only one ends the writes on
// some network file systems.
bool fill(int fd, const Attributes& attributes, const std::vector<uint8_t>& bytes)
{
    mode_t mode = attributes.mode;
    if (attributes.keepOwner && fchown(fd, attributes.uid, attributes.gid) != 0) {
        // As cp -p: a set-id bit only with its owner or group.
        mode &= ~S_ISUID;
        if (fchown(fd, uid_t(-1), attributes.gid) != 0) mode &= ~S_ISGID;
    }
    if (!writeWhole(fd, bytes)) return false;
    fchmod(fd, mode);   // refused where the file system has no modes
    return fsync(fd) == 0;
}

// The folder's longest name, at most NAME_MAX.
size_t nameLimit(int folder)
{
    const long limit = fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 && limit < NAME_MAX ? size_t(limit) : NAME_MAX;
}

// The base of the dot names for name: name, cut to fit the folder's limit
// (never inside a UTF-8 character).
std::string dotBase(int folder, const std::string& name)
{
    const size_t limit = nameLimit(folder);
    size_t keep = limit > dotNameRoom + 1 ? limit - dotNameRoom : 1;
    if (name.size() <= keep) return name;
    while (keep > 1 && (uint8_t(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
}

// .BASE.PID.N, the one form of a temporary name.
std::string dotName(const std::string& base, int n)
{
    return "." + base + "." + std::to_string(getpid()) + "." + std::to_string(n);
}

// Whether entry is ".BASE.PID.N" of a process that is gone.
bool isDeadRunsName(const char* entry, const std::string& base)
{
    if (entry[0] != '.' || std::strncmp(entry + 1, base.c_str(), base.size()) != 0 || entry[base.size() + 1] != '.')
        return false;
    const char* pid = entry + base.size() + 2;
    const size_t pidDigits = std::strspn(pid, "0123456789");
    if (pidDigits == 0 || pidDigits > 10 || pid[pidDigits] != '.') return false;
    const char* n = pid + pidDigits + 1;
    const size_t nDigits = std::strspn(n, "0123456789");
    if (nDigits == 0 || n[nDigits] != '\0') return false;
    const long long id = std::atoll(pid);
    return id > 0 && id <= INT_MAX && kill(pid_t(id), 0) != 0 && errno == ESRCH;
}

// Removes the dot names for base that runs now gone left in folder: what a
// SIGKILL before the rename leaves.
void removeDeadRunsNames(int folder, const std::string& base)
{
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat st;
        if (isDeadRunsName(entry->d_name, base) && fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            unlinkat(folder, entry->d_name, 0);
    }
    closedir(dir);
}

// The first free dot name for base made by make (false with errno EEXIST
// when the name is taken), recorded as unfinished; its name in dot.
bool makeDotName(int folder, const std::string& base, std::string& dot,
                 const std::function<bool(const std::string&)>& make)
{
    for (int n = 0; n < dotNameTries; ++n) {
        dot = dotName(base, n);
        SignalsHeld held;
        if (make(dot)) {
            hold(dotSlot, folder, dot);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The dot name's file opened in folder, for writing.
bool openDotFile(int folder, const std::string& base, std::string& dot, int& fd)
{
    return makeDotName(folder, base, dot, [&](const std::string& name) {
        fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownMode);
        return fd >= 0;
    });
}

// An unnamed file in folder, where /proc will let it be linked in.
int openUnnamed(int folder)
{
    if (access("/proc/self/fd", X_OK) != 0) return -1;
    return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, ownMode);
}

// Gives the unnamed file of fd the name folder/name, never replacing one.
bool linkUnnamed(int fd, int folder, const std::string& name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// renameat2 with RENAME_NOREPLACE; ENOSYS where the C library lacks it.
int renameNoReplace(int folder, const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    return renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
#else
    (void)folder, (void)from, (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

// Writes bytes as the new file folder/name, made exclusively and removed
// again unless whole; false with errno (EEXIST when the name is taken).
bool copyTo(int folder, const std::string& name, const Attributes& attributes, const std::vector<uint8_t>& bytes)
{
    int fd;
    {
        SignalsHeld held;
        fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownMode);
        if (fd < 0) return false;
        hold(copySlot, folder, name);
    }
    const bool whole = fill(fd, attributes, bytes);
    close(fd);
    SignalsHeld held;
    release(copySlot, !whole);
    return whole;
}

// Gives the written dot file the first free name of nameFor: renamed
// without replacing, else linked, else copied; a way once refused is not
// tried again for the later names.
bool nameDotFile(int folder, const std::string& dot, const Attributes& attributes, const std::vector<uint8_t>& bytes,
                 const std::function<std::string(int)>& nameFor, std::string& named)
{
    enum Way { byRename, byLink, byCopy } way = byRename;
    for (int n = 1;;) {
        named = nameFor(n);
        if (named.empty()) {
            errno = EEXIST;
            return false;
        }
        if (way == byRename) {
            SignalsHeld held;
            if (renameNoReplace(folder, dot, named) == 0) {
                release(dotSlot, false);
                return true;
            }
        } else if (way == byLink) {
            if (linkat(folder, dot.c_str(), folder, named.c_str(), 0) == 0) return true;
        } else if (copyTo(folder, named, attributes, bytes)) {
            return true;
        }
        if (errno == EEXIST) ++n;
        else if (way == byCopy) return false;
        else way = Way(way + 1);
    }
}

// saveNewFile in the open folder.
bool saveIn(int folder, const std::string& base, const std::vector<uint8_t>& bytes,
            const std::function<std::string(int)>& nameFor, std::string& named)
{
    const std::string dotNameBase = dotBase(folder, base);
    removeDeadRunsNames(folder, dotNameBase);
    const Attributes attributes = newFileAttributes();
    int fd = openUnnamed(folder);
    if (fd >= 0) {
        const bool whole = fill(fd, attributes, bytes);
        bool linked = false;
        for (int n = 1; whole && !linked; ++n) {
            named = nameFor(n);
            if (named.empty()) {
                errno = EEXIST;
                break;
            }
            linked = linkUnnamed(fd, folder, named);
            if (!linked && errno != EEXIST) break;
        }
        const int error = errno;
        close(fd);
        errno = error;
        if (linked) return true;
        if (!whole || errno == EEXIST) return false;
    }
    // The unnamed file or its link refused: the content under a dot name.
    std::string dot;
    if (!openDotFile(folder, dotNameBase, dot, fd)) return false;
    const bool whole = fill(fd, attributes, bytes);
    close(fd);
    return whole && nameDotFile(folder, dot, attributes, bytes, nameFor, named);
}

// replaceFile in the open folder.
bool replaceIn(int folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string base = dotBase(folder, name);
    removeDeadRunsNames(folder, base);
    Attributes attributes = newFileAttributes();
    struct stat old;
    const bool replacing = fstatat(folder, name.c_str(), &old, 0) == 0;
    if (replacing) attributes = {mode_t(old.st_mode & 07777), true, old.st_uid, old.st_gid};
    else if (errno != ENOENT) return false;

    // Unnamed: linked in directly when the name is free, else through a dot
    // name renamed over the old file.
    std::string dot;
    int fd = openUnnamed(folder);
    if (fd >= 0) {
        if (!fill(fd, attributes, bytes)) {
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        const bool linked = !replacing && linkUnnamed(fd, folder, name);
        const bool dotted =
            !linked && makeDotName(folder, base, dot, [&](const std::string& d) { return linkUnnamed(fd, folder, d); });
        close(fd);
        if (linked) return true;
        if (!dotted) dot.clear();
    }
    // The unnamed file or its link refused: the content under a dot name.
    if (dot.empty()) {
        if (!openDotFile(folder, base, dot, fd)) return false;
        const bool whole = fill(fd, attributes, bytes);
        close(fd);
        if (!whole) return false;
    }
    SignalsHeld held;
    if (renameat(folder, dot.c_str(), folder, name.c_str()) != 0) return false;
    release(dotSlot, false);
    return true;
}

// Runs work in the open folder, then removes what it left unfinished and
// syncs the folder's names.
bool inFolder(const std::string& path, const std::function<bool(int)>& work)
{
    const int folder = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool done = work(folder);
    const int error = errno;
    {
        SignalsHeld held;
        release(dotSlot, true);
        release(copySlot, true);
    }
    if (done) {
        const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    close(folder);
    errno = error;
    return done;
}

}   // namespace

bool saveNewFile(const std::string& folder, const std::string& base, const std::vector<uint8_t>& bytes,
                 const std::function<std::string(int)>& nameFor, std::string& named)
{
    return inFolder(folder, [&](int fd) { return saveIn(fd, base, bytes, nameFor, named); });
}

bool replaceFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    return inFolder(folder, [&](int fd) { return replaceIn(fd, name, bytes); });
}

void removeUnfinishedNames()
{
    for (const Unfinished& u : unfinished)
        if (u.set) unlinkat(u.folder, u.name, 0);
}
