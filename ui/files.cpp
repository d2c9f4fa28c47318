// Binary files over the system's calls, and the program's directory. A file written over
// its whole content goes to a temporary file beside the target, which replaces the target
// only once it is complete and on disk: a failed save leaves the old file as it was.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/toolkit.h"

namespace {

struct OpenFile {
  int fd;
  std::string target;     // the path the caller named
  std::string temporary;  // non-empty while writing beside the target
  bool failed;            // a write failed: the target must not be replaced
};

std::map<int, OpenFile> openFiles;  // by handle
int lastHandle = 0;                 // handles are never reused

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

int Remember(int fd, const std::string &target, const std::string &temporary) {
  openFiles[++lastHandle] = OpenFile{fd, target, temporary, false};
  return lastHandle;
}

int OpenForReplacing(const std::string &target) {
  std::string temporary = DirectoryOf(target) + "/." + NameOf(target) + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return 0;
  return Remember(fd, target, temporary);
}

}  // namespace

int CVI_OpenFile(const char *path, int access, int action, int fileType) {
  (void)fileType;  // binary and text are the same bytes here
  if (!path || !*path) return 0;
  if (access == FILE_ACCESS_WRITE && action == FILE_ACTION_TRUNCATE) return OpenForReplacing(path);
  int flags = O_CLOEXEC;
  if (access == FILE_ACCESS_READ)
    flags |= O_RDONLY;
  else if (access == FILE_ACCESS_WRITE)
    flags |= O_WRONLY;
  else
    return 0;
  const int fd = open(path, flags);
  return fd < 0 ? 0 : Remember(fd, path, "");
}

int CVI_ReadFile(int handle, char *buffer, int count) {
  auto it = openFiles.find(handle);
  if (it == openFiles.end() || !buffer || count < 0) return -1;
  int done = 0;
  while (done < count) {
    const ssize_t n = read(it->second.fd, buffer + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += int(n);
  }
  return done;
}

int CVI_WriteFile(int handle, const char *buffer, int count) {
  auto it = openFiles.find(handle);
  if (it == openFiles.end() || !buffer || count < 0) return -1;
  int done = 0;
  while (done < count) {
    const ssize_t n = write(it->second.fd, buffer + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      it->second.failed = true;
      return done > 0 ? done : -1;
    }
    done += int(n);
  }
  return done;
}

int CVI_CloseFile(int handle) {
  auto it = openFiles.find(handle);
  if (it == openFiles.end()) return UIE_BAD_ARGUMENT;
  OpenFile f = it->second;
  openFiles.erase(it);
  if (f.temporary.empty()) return close(f.fd) == 0 ? 0 : UIE_BAD_ARGUMENT;
  struct stat old {};
  const mode_t mode = stat(f.target.c_str(), &old) == 0 ? (old.st_mode & 07777) : ModeForNewFile();
  bool ok = !f.failed && fchmod(f.fd, mode) == 0 && fsync(f.fd) == 0;
  ok = close(f.fd) == 0 && ok;
  ok = ok && rename(f.temporary.c_str(), f.target.c_str()) == 0;
  if (!ok) {
    unlink(f.temporary.c_str());
    return UIE_BAD_ARGUMENT;
  }
  // The rename itself is made durable with the directory.
  const int dir = open(DirectoryOf(f.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

int CVI_DiscardFile(int handle) {
  auto it = openFiles.find(handle);
  if (it == openFiles.end()) return UIE_BAD_ARGUMENT;
  OpenFile f = it->second;
  openFiles.erase(it);
  close(f.fd);
  if (!f.temporary.empty()) unlink(f.temporary.c_str());
  return 0;
}

int GetProjectDir(char *directory) {
  if (!directory) return UIE_BAD_ARGUMENT;
  directory[0] = '\0';
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return UIE_BAD_ARGUMENT;
  exe[n] = '\0';
  const std::string dir = DirectoryOf(exe);
  if (dir.size() >= size_t(MAX_PATHNAME_LEN)) return UIE_TOO_LONG;
  std::memcpy(directory, dir.c_str(), dir.size() + 1);
  return 0;
}
