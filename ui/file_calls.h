// The system calls of the toolkit's file layer, in one table: the layer calls nothing
// else, so a test can put its own function in place of any entry and make that call fail.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// The one list of the calls: X(name, result, parameters, system), where system is the
// function the table starts with (the layer's own wrappers are in ui/qt/files.cpp). The
// table, its defaults, the names and the order the fault tests go through come from it, so
// no call can be added that the tests do not fail in turn. Every entry returns -1 and sets
// errno on failure, as the system calls do.
#define FILE_CALLS(X) \
  X(open, int, (const char *path, int flags, mode_t mode), OpenCall) \
  X(close, int, (int fd), close) \
  X(read, ssize_t, (int fd, void *buffer, size_t count), read) \
  X(write, ssize_t, (int fd, const void *buffer, size_t count), write) \
  X(pread, ssize_t, (int fd, void *buffer, size_t count, off_t offset), pread) \
  X(pwrite, ssize_t, (int fd, const void *buffer, size_t count, off_t offset), pwrite) \
  X(stat, int, (const char *path, struct stat *st), StatCall) \
  X(fstat, int, (int fd, struct stat *st), FstatCall) \
  X(readlink, ssize_t, (const char *path, char *buffer, size_t size), readlink) \
  X(pathconf, long, (const char *path, int name), pathconf) \
  X(fchmod, int, (int fd, mode_t mode), fchmod) \
  X(fchown, int, (int fd, uid_t owner, gid_t group), fchown) \
  /* reserves the blocks of a range */ \
  X(fallocate, int, (int fd, off_t offset, off_t length), FallocateCall) \
  X(ftruncate, int, (int fd, off_t length), ftruncate) \
  X(fsync, int, (int fd), fsync) \
  X(rename, int, (const char *from, const char *to), rename) \
  X(unlink, int, (const char *path), unlink)

struct FileCalls {
#define FILE_CALL_ENTRY(name, result, parameters, system) result(*name) parameters;
  FILE_CALLS(FILE_CALL_ENTRY)
#undef FILE_CALL_ENTRY
};

extern FileCalls fileCalls;              // the calls the file layer makes
extern const FileCalls systemFileCalls;  // the system's own, which fileCalls starts as
