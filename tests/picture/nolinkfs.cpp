// nolinkfs - a FUSE file system for the tests: BACKING passed through at
// MOUNTPOINT, but without what vfat, exFAT and many network file systems
// lack: link() is refused (EPERM), rename flags such as RENAME_NOREPLACE
// are refused (EINVAL), and there is no O_TMPFILE (high-level FUSE has
// none).  Each refusal is a line on standard error.  While the file named
// by NOLINKFS_STALL exists, writes into dot-named files wait (30 s at
// most), so a test can kill a writer in the middle of its temporary file.
//   nolinkfs BACKING MOUNTPOINT     (runs until unmounted)
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string backing;
const char* stall = nullptr;

// The path in BACKING.
std::string real(const char* path) { return backing + path; }

// 0, or -errno as FUSE wants it.
int result(int status) { return status < 0 ? -errno : 0; }

// Each operation below passes through to BACKING but link and rename flags.
int onGetattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    return result(fi ? fstat(int(fi->fh), st) : lstat(real(path).c_str(), st));
}

// The target, cut to the buffer and ended.
int onReadlink(const char* path, char* buffer, size_t size)
{
    const ssize_t n = ::readlink(real(path).c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

// FIFOs, sockets and devices.
int onMknod(const char* path, mode_t mode, dev_t device)
{
    return result(S_ISFIFO(mode) ? mkfifo(real(path).c_str(), mode) : ::mknod(real(path).c_str(), mode, device));
}

int onMkdir(const char* path, mode_t mode) { return result(::mkdir(real(path).c_str(), mode)); }
int onUnlink(const char* path) { return result(::unlink(real(path).c_str())); }
int onRmdir(const char* path) { return result(::rmdir(real(path).c_str())); }
int onSymlink(const char* target, const char* path) { return result(::symlink(target, real(path).c_str())); }

// A plain rename; flags refused, as by NFS and many FUSE file systems.
int onRename(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0) {
        std::fprintf(stderr, "nolinkfs: rename flags refused\n");
        return -EINVAL;
    }
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

// Refused, as on vfat and exFAT.
int onLink(const char*, const char*)
{
    std::fprintf(stderr, "nolinkfs: link refused\n");
    return -EPERM;
}

int onChmod(const char* path, mode_t mode, fuse_file_info* fi)
{
    return result(fi ? fchmod(int(fi->fh), mode) : ::chmod(real(path).c_str(), mode));
}

int onChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    return result(fi ? fchown(int(fi->fh), uid, gid) : lchown(real(path).c_str(), uid, gid));
}

int onTruncate(const char* path, off_t size, fuse_file_info* fi)
{
    return result(fi ? ftruncate(int(fi->fh), size) : ::truncate(real(path).c_str(), size));
}

int onUtimens(const char* path, const timespec times[2], fuse_file_info* fi)
{
    return result(fi ? futimens(int(fi->fh), times)
                     : utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int onOpen(const char* path, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int onCreate(const char* path, mode_t mode, fuse_file_info* fi)
{
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int onRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    const ssize_t n = pread(int(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

// Waits first while the stall file exists, for a write into a dot name.
int onWrite(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    const char* last = std::strrchr(path, '/');
    for (int wait = 0; stall && last && last[1] == '.' && wait < 3000 && access(stall, F_OK) == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const ssize_t n = pwrite(int(fi->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int onStatfs(const char*, struct statvfs* st) { return result(statvfs(backing.c_str(), st)); }
int onRelease(const char*, fuse_file_info* fi) { return result(close(int(fi->fh))); }
int onFsync(const char*, int, fuse_file_info* fi) { return result(::fsync(int(fi->fh))); }

// The names and their types; no offsets, so the whole folder in one go.
int onReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* dir = opendir(real(path).c_str());
    if (!dir) return -errno;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
    }
    closedir(dir);
    return 0;
}

// No caches, so every look goes through to BACKING; an unlinked open file
// goes at once instead of becoming a hidden name in the folder.
void* onInit(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = 1;
    config->hard_remove = 1;
    config->entry_timeout = config->attr_timeout = config->negative_timeout = 0;
    return nullptr;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: nolinkfs BACKING MOUNTPOINT\n");
        return 2;
    }
    char* resolved = realpath(argv[1], nullptr);
    if (!resolved) {
        std::perror(argv[1]);
        return 1;
    }
    backing = resolved;
    std::free(resolved);
    stall = std::getenv("NOLINKFS_STALL");
    umask(0);   // the caller's umask is already applied by the kernel

    fuse_operations ops{};
    ops.getattr = onGetattr;
    ops.readlink = onReadlink;
    ops.mknod = onMknod;
    ops.mkdir = onMkdir;
    ops.unlink = onUnlink;
    ops.rmdir = onRmdir;
    ops.symlink = onSymlink;
    ops.rename = onRename;
    ops.link = onLink;
    ops.chmod = onChmod;
    ops.chown = onChown;
    ops.truncate = onTruncate;
    ops.utimens = onUtimens;
    ops.open = onOpen;
    ops.create = onCreate;
    ops.read = onRead;
    ops.write = onWrite;
    ops.statfs = onStatfs;
    ops.release = onRelease;
    ops.fsync = onFsync;
    ops.readdir = onReaddir;
    ops.init = onInit;
    // Several threads, so a stalled write holds up nothing else.
    char program[] = "nolinkfs", foreground[] = "-f", option[] = "-o", names[] = "fsname=nolinkfs,subtype=nolinkfs";
    char* args[] = {program, foreground, option, names, argv[2], nullptr};
    return fuse_main(5, args, &ops, nullptr);
}
