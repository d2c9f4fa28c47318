// What the operator may name in the save and load dialogs, and what each gives: the popup,
// and what is on disk afterwards. Saving writes the file named (through symlinks, keeping
// hard links, mode and owner) or shows the save failure and leaves everything as it was;
// loading takes a regular file or shows the load failure at once. Failing system calls and
// a user's permissions come through the file layer's call table, so every case runs for
// every user, root included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "measurement/measurement.h"
#include "state/state.h"
#include "tests/state/state_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/operator.h"

namespace {

namespace fs = std::filesystem;

// A name of 255 bytes, the longest a directory entry may have.
const std::string kLongName = std::string(252, 'p') + ".st";

// What one directory entry is: kind, mode, and its content or where it points.
struct Entry {
  mode_t kind;
  mode_t mode;
  std::string content;  // a regular file's bytes, a symlink's target
  bool operator==(const Entry &) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const std::string &dir) {
  Snapshot s;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    lstat(e.path().c_str(), &st);
    Entry entry{mode_t(st.st_mode & S_IFMT), mode_t(st.st_mode & 07777), ""};
    if (S_ISREG(st.st_mode)) {
      const Bytes b = ReadBytes(e.path());
      entry.content.assign(b.begin(), b.end());
    } else if (S_ISLNK(st.st_mode)) {
      entry.content = fs::read_symlink(e.path()).string();
    }
    s[e.path().lexically_relative(dir).string()] = entry;
  }
  return s;
}

void PrintTo(const Entry &e, std::ostream *os) {
  *os << "{kind " << std::oct << e.kind << ", mode " << e.mode << std::dec << ", " << e.content.size()
      << " bytes or target " << (S_ISLNK(e.kind) ? e.content : "") << "}";
}

const std::string kOld(kRecordB.begin(), kRecordB.end());
const std::string kNew(kRecordA.begin(), kRecordA.end());

void Old(const std::string &path, mode_t mode = 0640) {
  WriteBytes(path, kRecordB);
  chmod(path.c_str(), mode);
}

// Places under a case's directory d.
void Nothing(const std::string &) {}
void Regular(const std::string &d) { Old(d + "/panel.st"); }
void ReadOnly(const std::string &d) { Old(d + "/panel.st", 0444); }
void Unreadable(const std::string &d) { Old(d + "/panel.st", 0200); }
void Symlink(const std::string &d) {
  fs::create_directory(d + "/real");
  Old(d + "/real/panel.st");
  fs::create_symlink("real/panel.st", d + "/link.st");
}
void DanglingSymlink(const std::string &d) {
  fs::create_directory(d + "/real");
  fs::create_symlink("real/missing.st", d + "/link.st");
}
void HardLinked(const std::string &d) {
  Old(d + "/panel.st");
  fs::create_hard_link(d + "/panel.st", d + "/other.st");
}
void Fifo(const std::string &d) { mkfifo((d + "/fifo.st").c_str(), 0644); }
void DeviceNull(const std::string &d) { fs::create_symlink("/dev/null", d + "/device.st"); }
void DeviceZero(const std::string &d) { fs::create_symlink("/dev/zero", d + "/device.st"); }
void Directory(const std::string &d) { fs::create_directory(d + "/directory.st"); }
void UnwritableDirectory(const std::string &d) {
  fs::create_directory(d + "/ro");
  Old(d + "/ro/panel.st");
  chmod((d + "/ro").c_str(), 0555);
}
void UnwritableEmptyDirectory(const std::string &d) {
  fs::create_directory(d + "/ro");
  chmod((d + "/ro").c_str(), 0555);
}
void LongName(const std::string &d) { Old(d + "/" + kLongName); }

// A system call of the file layer that fails: the nth call of it (0: every one).
struct Fault {
  const char *call;
  int nth;
  int error;
};

// The disk after a save: the file written holds the new record (with the mode it had, or
// the usual one when new), and everything else is as it was; or nothing changed at all.
enum class Disk { Saved, Unchanged };

struct SaveCase {
  const char *name;
  void (*prepare)(const std::string &dir);
  std::string named;    // what the operator gives, relative to the case's directory
  std::string written;  // the file that takes the new record
  const char *message;  // the popup, nullptr: none
  Disk disk;
  Fault fault;
  const char *otherName = nullptr;  // a hard link that holds the new record too
};

// Permissions as an owner meets them, for every user; directories made writable again for
// the clean-up.
class Targets : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    faults::Reset();
  }
  void TearDown() override {
    faults::Reset();
    for (const auto &e : fs::recursive_directory_iterator(dir))
      if (e.is_directory() && !e.is_symlink()) chmod(e.path().c_str(), 0755);
    StateTest::TearDown();
  }
};

class Saving : public Targets, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(Saving, ShowsItsPopupAndLeavesItsDisk) {
  const SaveCase &c = GetParam();
  c.prepare(dir);
  const Snapshot before = Take(dir);
  Show(kSettingsA);
  if (c.fault.call) faults::Fail(c.fault.call, c.fault.nth, c.fault.error);
  SaveAs(Path(c.named), c.message);
  faults::Reset();
  op::VerifyPopups();

  Snapshot expected = before;
  if (c.disk == Disk::Saved) {
    const mode_t mask = umask(0);
    umask(mask);
    const auto it = before.find(c.written);
    expected[c.written] = {S_IFREG, it != before.end() ? it->second.mode : (0666 & ~mask), kNew};
    if (c.otherName) expected[c.otherName] = expected[c.written];
  }
  EXPECT_EQ(Take(dir), expected);
  struct stat st;
  EXPECT_TRUE(stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
  EXPECT_EQ(CurrentSettings(), kSettingsA);
}

// A limit on the size of files the process writes: the system's own failure, not one the
// table makes.
TEST_F(Targets, AFileSizeLimitGivesTheSaveFailureAndKeepsTheOldFile) {
  Regular(dir);
  const Snapshot before = Take(dir);
  Show(kSettingsA);
  // Writes beyond 20 bytes fail with EFBIG instead of ending the process.
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  rlimit small = limit;
  small.rlim_cur = 20;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SaveAs(Path("panel.st"), SAVE_FAILED_TEXT);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldHandler);
  op::VerifyPopups();
  EXPECT_EQ(Take(dir), before);
}

constexpr Fault kNone = {nullptr, 0, 0};
const char *const kFailed = SAVE_FAILED_TEXT;

INSTANTIATE_TEST_SUITE_P(
    Targets, Saving,
    ::testing::Values(
        SaveCase{"regular", Regular, "panel.st", "panel.st", nullptr, Disk::Saved, kNone},
        SaveCase{"new_file", Nothing, "new.st", "new.st", nullptr, Disk::Saved, kNone},
        SaveCase{"read_only", ReadOnly, "panel.st", "panel.st", kFailed, Disk::Unchanged, kNone},
        SaveCase{"symlink", Symlink, "link.st", "real/panel.st", nullptr, Disk::Saved, kNone},
        SaveCase{"dangling_symlink", DanglingSymlink, "link.st", "real/missing.st", nullptr, Disk::Saved, kNone},
        SaveCase{"hard_linked", HardLinked, "panel.st", "panel.st", nullptr, Disk::Saved, kNone, "other.st"},
        SaveCase{"fifo", Fifo, "fifo.st", "", kFailed, Disk::Unchanged, kNone},
        SaveCase{"device", DeviceNull, "device.st", "", kFailed, Disk::Unchanged, kNone},
        SaveCase{"no_such_directory", Nothing, "missing/panel.st", "", kFailed, Disk::Unchanged, kNone},
        SaveCase{"unwritable_directory", UnwritableDirectory, "ro/panel.st", "ro/panel.st", nullptr, Disk::Saved,
                 kNone},
        SaveCase{"unwritable_directory_new_file", UnwritableEmptyDirectory, "ro/new.st", "", kFailed,
                 Disk::Unchanged, kNone},
        SaveCase{"name_of_255_bytes", LongName, kLongName, kLongName, nullptr, Disk::Saved, kNone},
        SaveCase{"full_disk", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"write", 0, ENOSPC}},
        SaveCase{"full_disk_in_place", HardLinked, "panel.st", "", kFailed, Disk::Unchanged,
                 {"fallocate", 0, ENOSPC}},
        // System calls of a save failing, in the order a save makes them: the outcomes that
        // the enumeration of every call failing in turn (tests/ui/file_faults_test.cpp) does
        // not decide, which accepts a reported failure with the old file kept as well as a
        // success with the new one; a write, rename, in-place pwrite or ftruncate, and the
        // directory's open or fsync after the rename, it does decide.
        // (The first readlink finds the program's directory for the dialog.)
        SaveCase{"readlink_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"readlink", 2, EIO}},
        SaveCase{"stat_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"stat", 1, EIO}},
        SaveCase{"open_of_the_file_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"open", 1, EIO}},
        SaveCase{"fstat_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"fstat", 1, EIO}},
        // The name limit is taken as the usual one.
        SaveCase{"pathconf_fails", Regular, "panel.st", "panel.st", nullptr, Disk::Saved, {"pathconf", 1, EIO}},
        // No temporary file: written in place.
        SaveCase{"open_of_the_temporary_fails", Regular, "panel.st", "panel.st", nullptr, Disk::Saved,
                 {"open", 2, EACCES}},
        // The owner cannot be given to a replacement: written in place.
        SaveCase{"fchown_fails", Regular, "panel.st", "panel.st", nullptr, Disk::Saved, {"fchown", 1, EPERM}},
        SaveCase{"fchmod_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"fchmod", 1, EIO}},
        SaveCase{"fsync_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged, {"fsync", 1, EIO}},
        // The file itself was opened only to learn that it may be written.
        SaveCase{"close_of_the_file_fails", Regular, "panel.st", "panel.st", nullptr, Disk::Saved,
                 {"close", 1, EIO}},
        SaveCase{"close_of_the_temporary_fails", Regular, "panel.st", "", kFailed, Disk::Unchanged,
                 {"close", 2, EIO}},
        // Written in place: the old record is put back.
        SaveCase{"in_place_pread_fails", HardLinked, "panel.st", "", kFailed, Disk::Unchanged, {"pread", 1, EIO}},
        SaveCase{"in_place_fsync_fails", HardLinked, "panel.st", "", kFailed, Disk::Unchanged,
                 {"fsync", 1, EIO}}),
    [](const auto &info) { return std::string(info.param.name); });

struct LoadCase {
  const char *name;
  void (*prepare)(const std::string &dir);
  std::string named;
  const char *message;  // nullptr: record B loads
  Fault fault;
  // The dialog takes only existing files and no directory: these the loader meets when the
  // name has changed since the dialog.
  bool pastTheDialog = false;
};

class Loading : public Targets, public ::testing::WithParamInterface<LoadCase> {};

// Stands in for a program that writes record B into a FIFO as soon as someone reads it,
// so that a load blocked in the FIFO's open would go on and take it.
class FifoWriter {
 public:
  explicit FifoWriter(const std::string &path) {
    thread_ = std::thread([this, path] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done_ && std::chrono::steady_clock::now() < end) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO: no reader
        if (fd >= 0) {
          if (write(fd, kRecordB.data(), kRecordB.size()) < 0) ADD_FAILURE() << "cannot write the FIFO";
          close(fd);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~FifoWriter() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_P(Loading, ShowsItsPopupOrLoads) {
  const LoadCase &c = GetParam();
  c.prepare(dir);
  const Snapshot before = Take(dir);
  Show(kSettingsA);
  if (c.fault.call) faults::Fail(c.fault.call, c.fault.nth, c.fault.error);
  struct stat st;
  const bool fifo = lstat(Path(c.named).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  {
    std::unique_ptr<FifoWriter> writer(fifo ? new FifoWriter(Path(c.named)) : nullptr);
    if (c.pastTheDialog)
      EXPECT_STREQ(LoadStateFile(Path(c.named).c_str()), c.message);
    else
      Open(Path(c.named), c.message);
  }
  faults::Reset();
  op::VerifyPopups();

  Settings expected = kSettingsA;
  if (!c.message) {
    expected = kSettingsB;
    expected.rangeI = kSettingsA.rangeI;
  }
  EXPECT_EQ(CurrentSettings(), expected);
  EXPECT_EQ(Take(dir), before);
}

const char *const kRefused = LOAD_FAILED_TEXT;

// A full disk does not touch a load. A failing open or read is decided by the enumeration
// of tests/ui/file_faults_test.cpp.
INSTANTIATE_TEST_SUITE_P(
    Targets, Loading,
    ::testing::Values(LoadCase{"regular", Regular, "panel.st", nullptr, kNone},
                      LoadCase{"read_only", ReadOnly, "panel.st", nullptr, kNone},
                      LoadCase{"unreadable", Unreadable, "panel.st", kRefused, kNone},
                      LoadCase{"symlink", Symlink, "link.st", nullptr, kNone},
                      LoadCase{"dangling_symlink", DanglingSymlink, "link.st", kRefused, kNone, true},
                      LoadCase{"hard_linked", HardLinked, "panel.st", nullptr, kNone},
                      LoadCase{"fifo", Fifo, "fifo.st", kRefused, kNone},
                      LoadCase{"device", DeviceZero, "device.st", kRefused, kNone},
                      LoadCase{"directory", Directory, "directory.st", kRefused, kNone, true},
                      LoadCase{"missing", Nothing, "missing.st", kRefused, kNone, true},
                      LoadCase{"unwritable_directory", UnwritableDirectory, "ro/panel.st", nullptr, kNone},
                      LoadCase{"name_of_255_bytes", LongName, kLongName, nullptr, kNone},
                      LoadCase{"stat_fails", Regular, "panel.st", kRefused, {"stat", 1, EIO}},
                      LoadCase{"fstat_fails", Regular, "panel.st", kRefused, {"fstat", 1, EIO}},
                      // Closing a file that was only read loses nothing.
                      LoadCase{"close_fails", Regular, "panel.st", nullptr, {"close", 1, EIO}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
