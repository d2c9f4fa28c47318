// A save that cannot be completed shows the save-failure message and leaves the
// operator's earlier file, and everything else in its directory, as it was. The tests
// run as root, so unwritable places are made with read-only and tiny tmpfs mounts and a
// file-size limit rather than permissions, and the final replacement of the file is made
// to fail by standing in for the system's rename.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "measurement/measurement.h"
#include "state/state.h"
#include "tests/state/state_fixture.h"
#include "tests/support/operator.h"

namespace {
bool renameFails = false;  // while set, every rename of this process fails
}

// Takes the place of the C library's rename for the whole test program.
extern "C" int rename(const char *from, const char *to) noexcept {
  if (renameFails) {
    errno = EIO;
    return -1;
  }
  using Rename = int (*)(const char *, const char *);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

namespace {

// Where a case saves, and the earlier file that must survive (empty: none).
struct Target {
  std::string savePath;
  std::string earlierPath;
};

// Prepares the place of a case under dir; false (with the reason) when this machine
// cannot make it.
using Prepare = bool (*)(const std::string &dir, std::vector<std::string> &mounts, Target &target,
                         std::string &why);

bool MountTmpfs(const std::string &at, const char *options, std::vector<std::string> &mounts,
                std::string &why) {
  mkdir(at.c_str(), 0755);
  if (mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) {
    why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return false;
  }
  mounts.push_back(at);
  return true;
}

bool NoSuchDirectory(const std::string &dir, std::vector<std::string> &, Target &t, std::string &) {
  t.savePath = dir + "/missing/panel.st";
  return true;
}

bool ReadOnlyDirectory(const std::string &dir, std::vector<std::string> &mounts, Target &t,
                       std::string &why) {
  const std::string at = dir + "/ro";
  if (!MountTmpfs(at, "size=64k", mounts, why)) return false;
  t.savePath = t.earlierPath = at + "/panel.st";
  WriteBytes(t.earlierPath, kRecordB);
  if (mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
    why = std::string("cannot remount read-only: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool FullDisk(const std::string &dir, std::vector<std::string> &mounts, Target &t,
              std::string &why) {
  // One page of space, taken by the earlier file.
  const std::string at = dir + "/full";
  if (!MountTmpfs(at, "size=4k", mounts, why)) return false;
  t.savePath = t.earlierPath = at + "/panel.st";
  WriteBytes(t.earlierPath, kRecordB);
  return true;
}

bool EarlierFileBeside(const std::string &dir, std::vector<std::string> &, Target &t,
                       std::string &) {
  t.savePath = t.earlierPath = dir + "/panel.st";
  WriteBytes(t.earlierPath, kRecordB);
  return true;
}

// What fails while the save runs, besides the place itself.
enum class During { Nothing, FileSizeLimit, Rename };

struct FailureCase {
  const char *name;
  Prepare prepare;
  During during;
};

class SaveFailure : public StateTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void TearDown() override {
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    StateTest::TearDown();
  }
  std::vector<std::string> mounts;
};

std::vector<std::string> ListingOf(const Target &t, const std::string &dir) {
  const std::string parent = t.savePath.substr(0, t.savePath.rfind('/'));
  struct stat st;
  return stat(parent.c_str(), &st) == 0 ? DirectoryEntries(parent) : DirectoryEntries(dir);
}

TEST_P(SaveFailure, ShowsTheMessageAndKeepsTheEarlierFile) {
  const FailureCase &c = GetParam();
  Target target;
  std::string why;
  if (!c.prepare(dir, mounts, target, why)) GTEST_SKIP() << why;
  Show(kSettingsA);
  const std::vector<std::string> listingBefore = ListingOf(target, dir);

  if (c.during == During::FileSizeLimit) {
    // Writes beyond 20 bytes fail with EFBIG instead of ending the process.
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 20;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveAs(target.savePath, SAVE_FAILED_TEXT);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
  } else {
    renameFails = c.during == During::Rename;
    SaveAs(target.savePath, SAVE_FAILED_TEXT);
    renameFails = false;
  }

  op::VerifyPopups();
  if (!target.earlierPath.empty()) {
    EXPECT_EQ(ReadBytes(target.earlierPath), kRecordB);
  }
  EXPECT_EQ(ListingOf(target, dir), listingBefore) << "no temporary file is left behind";
  EXPECT_EQ(CurrentSettings(), kSettingsA);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveFailure,
    ::testing::Values(FailureCase{"no_such_directory", NoSuchDirectory, During::Nothing},
                      FailureCase{"read_only_directory", ReadOnlyDirectory, During::Nothing},
                      FailureCase{"full_disk", FullDisk, During::Nothing},
                      FailureCase{"file_size_limit", EarlierFileBeside, During::FileSizeLimit},
                      FailureCase{"replacing_fails", EarlierFileBeside, During::Rename}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
