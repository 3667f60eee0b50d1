// pagefiles.js - the files a page's program reads, without emscripten's
// file system (which would triple the loader): Module.funcplotFiles maps a
// name in the program's folder to its bytes (prerun-pictureplot.js puts
// function.dat there), opened read-only; nothing else exists.  Errors are
// the C library's numbers.
mergeInto(LibraryManager.library, {
  $pageFiles: { open: {}, next: 3 },
  $pageFileBytes: function(path) {
    var name = UTF8ToString(path).replace(/^(\.?\/)+/, '');
    var files = Module['funcplotFiles'] || {};
    return Object.prototype.hasOwnProperty.call(files, name) ? files[name] : null;
  },
  // A regular file of `size` bytes, read-only, into a struct stat.
  $pageFileStat: function(buf, size) {
    for (var i = 0; i < 96; i += 4) HEAP32[(buf + i) >> 2] = 0;
    HEAP32[(buf + 12) >> 2] = 0x8124;   // S_IFREG | 0444
    HEAP32[(buf + 16) >> 2] = 1;        // st_nlink
    HEAP32[(buf + 40) >> 2] = size;     // st_size, low word (files are small)
    HEAP32[(buf + 48) >> 2] = 4096;     // st_blksize
    HEAP32[(buf + 52) >> 2] = Math.ceil(size / 512);
    return 0;
  },
  __syscall_open__deps: ['$pageFiles', '$pageFileBytes'],
  __syscall_open: function(path, flags, varargs) {
    var bytes = pageFileBytes(path);
    if (!bytes) return -44;               // ENOENT
    if (flags & 3) return -2;             // EACCES: read-only
    var fd = pageFiles.next++;
    pageFiles.open[fd] = { bytes: bytes, position: 0 };
    return fd;
  },
  __syscall_stat64__deps: ['$pageFileBytes', '$pageFileStat'],
  __syscall_stat64: function(path, buf) {
    var bytes = pageFileBytes(path);
    return bytes ? pageFileStat(buf, bytes.length) : -44;
  },
  __syscall_lstat64__deps: ['__syscall_stat64'],
  __syscall_lstat64: function(path, buf) { return ___syscall_stat64(path, buf); },
  __syscall_fstatat64__deps: ['__syscall_stat64'],
  __syscall_fstatat64: function(dirfd, path, buf, flags) { return ___syscall_stat64(path, buf); },
  __syscall_fstat64__deps: ['$pageFiles', '$pageFileStat'],
  __syscall_fstat64: function(fd, buf) {
    var file = pageFiles.open[fd];
    return file ? pageFileStat(buf, file.bytes.length) : -8;   // EBADF
  },
  __syscall_readlink: function(path, buf, size) { return -44; },
  fd_read__deps: ['$pageFiles'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    var file = pageFiles.open[fd];
    if (!file) return 8;
    var got = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAP32[(iov + i * 8) >> 2], len = HEAP32[(iov + i * 8 + 4) >> 2];
      var part = file.bytes.subarray(file.position, file.position + len);
      HEAPU8.set(part, ptr);
      file.position += part.length;
      got += part.length;
      if (part.length < len) break;
    }
    HEAP32[pnum >> 2] = got;
    return 0;
  },
  fd_seek__deps: ['$pageFiles'],
  fd_seek: function(fd, offsetLow, offsetHigh, whence, newOffset) {
    var file = pageFiles.open[fd];
    if (!file) return 8;
    var base = whence === 0 ? 0 : whence === 1 ? file.position : file.bytes.length;
    var to = base + offsetHigh * 4294967296 + (offsetLow >>> 0);
    if (to < 0) return 28;                // EINVAL
    file.position = to;
    HEAP32[newOffset >> 2] = to;
    HEAP32[(newOffset + 4) >> 2] = 0;
    return 0;
  },
  fd_close__deps: ['$pageFiles'],
  fd_close: function(fd) {
    if (!pageFiles.open[fd]) return 8;
    delete pageFiles.open[fd];
    return 0;
  },
});
