// The system calls of the toolkit's file layer, in one table: the layer calls nothing
// else, so a test can put its own function in place of any entry and make that call fail.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// Every entry returns -1 and sets errno on failure, as the system calls do.
struct FileCalls {
  int (*open)(const char *path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void *buffer, size_t count);
  ssize_t (*write)(int fd, const void *buffer, size_t count);
  ssize_t (*pread)(int fd, void *buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void *buffer, size_t count, off_t offset);
  int (*stat)(const char *path, struct stat *st);
  int (*fstat)(int fd, struct stat *st);
  ssize_t (*readlink)(const char *path, char *buffer, size_t size);
  long (*pathconf)(const char *path, int name);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fallocate)(int fd, off_t offset, off_t length);  // reserves the blocks of a range
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*rename)(const char *from, const char *to);
  int (*unlink)(const char *path);
};

extern FileCalls fileCalls;              // the calls the file layer makes
extern const FileCalls systemFileCalls;  // the system's own, which fileCalls starts as
