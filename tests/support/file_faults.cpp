// Wrappers around every entry of the file layer's call table: each counts its calls, fails
// the one it was told to, and open, rename and unlink refuse what the owner may not do.
#include "tests/support/file_faults.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "ui/file_calls.h"

namespace faults {
namespace {

// The entries by their place in the table's list.
enum Entry : int {
#define FILE_CALL_INDEX(name, result, parameters, system) Entry_##name,
  FILE_CALLS(FILE_CALL_INDEX)
#undef FILE_CALL_INDEX
  kEntries
};

const char *const kNames[] = {
#define FILE_CALL_NAME(name, result, parameters, system) #name,
    FILE_CALLS(FILE_CALL_NAME)
#undef FILE_CALL_NAME
};

int counts[kEntries];  // calls per entry
int failing = -1;      // the entry told to fail, -1 when none
int failingNth = 0;
int failingErrno = 0;

std::string DirectoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the owner of path lacks the permission bit (S_IWUSR, S_IRUSR) on it; a path that
// does not exist lacks nothing.
bool OwnerLacks(const std::string &path, mode_t bit) {
  struct stat st;
  return systemFileCalls.stat(path.c_str(), &st) == 0 && !(st.st_mode & bit);
}

// The checks the kernel makes for anyone but root, by the entries' signatures (each of
// open, rename and unlink has its own); the other calls need none.
template <typename... A>
bool Permitted(A...) {
  return true;
}
bool Permitted(const char *path, int flags, mode_t) {
  struct stat st;
  if (systemFileCalls.stat(path, &st) != 0) return !((flags & O_CREAT) && OwnerLacks(DirectoryOf(path), S_IWUSR));
  const int access = flags & O_ACCMODE;
  return !(access != O_RDONLY && !(st.st_mode & S_IWUSR)) && !(access != O_WRONLY && !(st.st_mode & S_IRUSR));
}
bool Permitted(const char *from, const char *to) {
  return !OwnerLacks(DirectoryOf(from), S_IWUSR) && !OwnerLacks(DirectoryOf(to), S_IWUSR);
}
bool Permitted(const char *path) { return !OwnerLacks(DirectoryOf(path), S_IWUSR); }

template <typename T>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*FileCalls::*)(A...)> {
  template <int Index, R (*FileCalls::*Member)(A...)>
  static R Wrapper(A... args) {
    const int n = ++counts[Index];
    if (Index == failing && (failingNth == 0 || n == failingNth)) {
      errno = failingErrno;
      return R(-1);
    }
    if (!Permitted(args...)) {
      errno = EACCES;
      return R(-1);
    }
    return (systemFileCalls.*Member)(args...);
  }
};

template <int Index, auto Member>
void Install() {
  fileCalls.*Member = &Signature<decltype(Member)>::template Wrapper<Index, Member>;
}

int IndexOf(const std::string &call) {
  for (int i = 0; i < kEntries; ++i)
    if (call == kNames[i]) return i;
  ADD_FAILURE() << "the file layer has no call " << call;
  return -1;
}

}  // namespace

void Reset() {
#define FILE_CALL_INSTALL(name, result, parameters, system) Install<Entry_##name, &FileCalls::name>();
  FILE_CALLS(FILE_CALL_INSTALL)
#undef FILE_CALL_INSTALL
  std::fill(std::begin(counts), std::end(counts), 0);
  failing = -1;
}

void Fail(const std::string &call, int nth, int error) {
  failing = IndexOf(call);
  failingNth = nth;
  failingErrno = error;
}

int Count(const std::string &call) {
  const int i = IndexOf(call);
  return i < 0 ? 0 : counts[i];
}

std::vector<std::string> Calls() { return std::vector<std::string>(std::begin(kNames), std::end(kNames)); }

}  // namespace faults
