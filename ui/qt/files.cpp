// Binary files over the system's calls (all through the table of ui/file_calls.h), and the
// program's directory. Only regular files are opened. A file written over its whole content
// is the one the caller named, symlinks followed; it goes to a temporary file beside it,
// which replaces it only once complete and on disk, so a failed save leaves the old file as
// it was. Where no replacement can keep the file's hard links or owner, or none can be
// created beside it, the file is written in place when closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "ui/file_calls.h"
#include "ui/qt/state.h"
#include "ui/toolkit.h"

using tk::OpenFile;
using tk::state;
using tk::Writing;

namespace {

int OpenCall(const char *path, int flags, mode_t mode) { return open(path, flags, mode); }
int StatCall(const char *path, struct stat *st) { return stat(path, st); }
int FstatCall(int fd, struct stat *st) { return fstat(fd, st); }

// posix_fallocate reports its error as its result.
int FallocateCall(int fd, off_t offset, off_t length) {
  const int error = posix_fallocate(fd, offset, length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

}  // namespace

const FileCalls systemFileCalls = {
#define FILE_CALL_DEFAULT(name, result, parameters, system) system,
    FILE_CALLS(FILE_CALL_DEFAULT)
#undef FILE_CALL_DEFAULT
};
FileCalls fileCalls = systemFileCalls;

namespace {

constexpr int kMaxSymlinks = 40;  // as the kernel follows at most
constexpr int kTemporaryTries = 100;
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;  // a FIFO never blocks the open

std::string DirectoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t ModeForNewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int Remember(const OpenFile &f) {
  state.openFiles[++state.lastFileHandle] = f;
  return state.lastFileHandle;
}

bool WriteAll(int fd, const char *data, size_t count) {
  while (count > 0) {
    const ssize_t n = fileCalls.write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= size_t(n);
  }
  return true;
}

bool PwriteAll(int fd, const std::string &data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = fileCalls.pwrite(fd, data.data() + done, data.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool PreadAll(int fd, std::string *data) {
  size_t done = 0;
  while (done < data->size()) {
    const ssize_t n = fileCalls.pread(fd, data->data() + done, data->size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shorter than when it was opened
    done += size_t(n);
  }
  data->resize(done);
  return true;
}

// The path a chain of symlinks ends at, which need not exist; false when the chain cannot
// be followed to its end.
bool FollowLinks(const std::string &path, std::string *end) {
  std::string p = path;
  for (int hop = 0; hop <= kMaxSymlinks; ++hop) {
    char link[PATH_MAX];
    const ssize_t n = fileCalls.readlink(p.c_str(), link, sizeof link);
    if (n < 0) {
      if (errno != EINVAL && errno != ENOENT) return false;  // EINVAL: not a symlink
      *end = p;
      return true;
    }
    if (size_t(n) == sizeof link) return false;
    const std::string to(link, size_t(n));
    p = to[0] == '/' ? to : DirectoryOf(p) + "/" + to;
  }
  return false;
}

// A new file beside target, only this process's: "." + the target's name + "." + six
// random characters, the name cut so that the whole stays within the directory's limit.
int CreateTemporary(const std::string &target, std::string *name) {
  if (!state.temporaryNames) state.temporaryNames.emplace(std::random_device{}());
  std::mt19937_64 &random = *state.temporaryNames;
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string dir = DirectoryOf(target);
  long limit = fileCalls.pathconf(dir.c_str(), _PC_NAME_MAX);
  if (limit < _POSIX_NAME_MAX) limit = NAME_MAX;  // unknown
  const std::string kept = NameOf(target).substr(0, size_t(limit) - 8);
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string suffix(6, ' ');
    for (char &c : suffix) c = kChars[random() % (sizeof kChars - 1)];
    *name = dir + "/." + kept + "." + suffix;
    const int fd = fileCalls.open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Opens a regular file; a FIFO, device, directory or socket is refused (EINVAL) without
// being opened.
int OpenRegular(const std::string &path, int flags, struct stat *st) {
  if (fileCalls.stat(path.c_str(), st) != 0) return -1;
  if (!S_ISREG(st->st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = fileCalls.open(path.c_str(), flags | kOpenFlags, 0);
  if (fd < 0) return -1;
  // The path may have been given to something else since the stat.
  if (fileCalls.fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    fileCalls.close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int OpenExisting(const char *path, int flags) {
  OpenFile f{};
  f.fd = OpenRegular(path, flags, &f.old);
  if (f.fd < 0) return 0;
  f.target = path;
  return Remember(f);
}

// The file that path names, written whole and put in place by CVI_CloseFile.
int OpenForReplacing(const std::string &path) {
  OpenFile f{};
  if (NameOf(path).empty() || !FollowLinks(path, &f.target)) return 0;
  // Opening it is what tells whether this user may write it.
  f.readable = true;
  int existing = OpenRegular(f.target, O_RDWR, &f.old);
  if (existing < 0 && errno == EACCES) {
    f.readable = false;
    existing = OpenRegular(f.target, O_WRONLY, &f.old);
  }
  if (existing < 0 && errno != ENOENT) return 0;
  if (existing < 0) f.old = {};  // a new file
  const auto inPlace = [&] {
    f.fd = existing;
    f.writing = Writing::InPlace;
    return Remember(f);
  };
  // A replacement would split the file from its other names.
  if (existing >= 0 && f.old.st_nlink > 1) return inPlace();
  f.fd = CreateTemporary(f.target, &f.temporary);
  if (f.fd < 0) return existing >= 0 ? inPlace() : 0;
  if (existing >= 0) {
    // A replacement that cannot have the file's owner and group would take it from them.
    if (fileCalls.fchown(f.fd, f.old.st_uid, f.old.st_gid) != 0) {
      fileCalls.close(f.fd);
      fileCalls.unlink(f.temporary.c_str());
      return inPlace();
    }
    // Opened only to learn that it may be written; nothing was written through it.
    fileCalls.close(existing);
  }
  f.writing = Writing::Replacement;
  return Remember(f);
}

// Puts the replacement in the target's place, with the target's mode, once it is on disk.
bool PutReplacement(const OpenFile &f) {
  const mode_t mode = f.old.st_nlink > 0 ? (f.old.st_mode & 07777) : ModeForNewFile();
  bool ok = !f.failed && fileCalls.fchmod(f.fd, mode) == 0 && fileCalls.fsync(f.fd) == 0;
  ok = fileCalls.close(f.fd) == 0 && ok;
  ok = ok && fileCalls.rename(f.temporary.c_str(), f.target.c_str()) == 0;
  if (!ok) {
    fileCalls.unlink(f.temporary.c_str());
    return false;
  }
  // The rename is made durable with its directory. The new content is in place already:
  // a failure here only weakens that across a crash, and calling the save failed would be false.
  const int dir = fileCalls.open(DirectoryOf(f.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    fileCalls.fsync(dir);
    fileCalls.close(dir);
  }
  return true;
}

// Writes the content over the target itself. The old content is kept in memory and written
// back if anything fails (unless the file cannot be read); the room for the new one is
// reserved before anything is overwritten, so that overwriting cannot run out of space.
bool WriteInPlace(const OpenFile &f) {
  const std::string &data = f.pending;
  std::string old(f.readable ? size_t(f.old.st_size) : 0, '\0');
  if (!PreadAll(f.fd, &old)) {
    fileCalls.close(f.fd);
    return false;
  }
  const bool ok = (data.empty() || fileCalls.fallocate(f.fd, 0, off_t(data.size())) == 0) &&
                  PwriteAll(f.fd, data) && fileCalls.ftruncate(f.fd, off_t(data.size())) == 0 &&
                  fileCalls.fsync(f.fd) == 0;
  if (!ok && f.readable) {
    PwriteAll(f.fd, old);
    fileCalls.ftruncate(f.fd, off_t(old.size()));
    fileCalls.fsync(f.fd);
  }
  // After a successful fsync the content is on disk: close cannot report anything about it.
  fileCalls.close(f.fd);
  return ok;
}

}  // namespace

int CVI_OpenFile(const char *path, int access, int action, int fileType) {
  (void)fileType;  // binary and text are the same bytes here
  if (!path || !*path) return 0;
  if (access == FILE_ACCESS_WRITE && action == FILE_ACTION_TRUNCATE) return OpenForReplacing(path);
  if (access == FILE_ACCESS_READ) return OpenExisting(path, O_RDONLY);
  if (access == FILE_ACCESS_WRITE) return OpenExisting(path, O_WRONLY);
  return 0;
}

int CVI_ReadFile(int handle, char *buffer, int count) {
  auto it = state.openFiles.find(handle);
  if (it == state.openFiles.end() || !buffer || count < 0) return -1;
  int done = 0;
  while (done < count) {
    const ssize_t n = fileCalls.read(it->second.fd, buffer + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += int(n);
  }
  return done;
}

int CVI_WriteFile(int handle, const char *buffer, int count) {
  auto it = state.openFiles.find(handle);
  if (it == state.openFiles.end() || !buffer || count < 0) return -1;
  OpenFile &f = it->second;
  if (f.writing == Writing::InPlace) {
    f.pending.append(buffer, size_t(count));
    return count;
  }
  if (!WriteAll(f.fd, buffer, size_t(count))) {
    f.failed = true;
    return -1;
  }
  return count;
}

int CVI_CloseFile(int handle) {
  auto it = state.openFiles.find(handle);
  if (it == state.openFiles.end()) return UIE_BAD_ARGUMENT;
  const OpenFile f = it->second;
  state.openFiles.erase(it);
  switch (f.writing) {
    case Writing::Replacement:
      return PutReplacement(f) ? 0 : UIE_BAD_ARGUMENT;
    case Writing::InPlace:
      return WriteInPlace(f) ? 0 : UIE_BAD_ARGUMENT;
    case Writing::None:
      break;
  }
  return fileCalls.close(f.fd) == 0 ? 0 : UIE_BAD_ARGUMENT;
}

int CVI_DiscardFile(int handle) {
  auto it = state.openFiles.find(handle);
  if (it == state.openFiles.end()) return UIE_BAD_ARGUMENT;
  const OpenFile f = it->second;
  state.openFiles.erase(it);
  // Nothing of an in-place write has reached the file yet.
  fileCalls.close(f.fd);
  if (f.writing == Writing::Replacement) fileCalls.unlink(f.temporary.c_str());
  return 0;
}

int GetProjectDir(char *directory) {
  if (!directory) return UIE_BAD_ARGUMENT;
  directory[0] = '\0';
  char exe[PATH_MAX];
  const ssize_t n = fileCalls.readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return UIE_BAD_ARGUMENT;
  exe[n] = '\0';
  const std::string dir = DirectoryOf(exe);
  if (dir.size() >= size_t(MAX_PATHNAME_LEN)) return UIE_TOO_LONG;
  std::memcpy(directory, dir.c_str(), dir.size() + 1);
  return 0;
}
