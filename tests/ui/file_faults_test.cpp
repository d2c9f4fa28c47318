// Each system call of the file layer failing in turn, at each of its calls: a save either
// reports failure and leaves the old file (or none) as it was, or reports success and the
// file holds the new content, with its other names; nothing else appears or disappears.
// A load either gives the file's bytes or fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/file_faults.h"
#include "tests/support/scratch_file.h"
#include "ui/toolkit.h"

namespace {

namespace fs = std::filesystem;

const std::string kNew(56, 'n');
const std::string kOld = "old content";
const std::string kLongOld(100, 'o');  // longer than the new content: the tail must go

void Write(const std::string &path, const std::string &content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Every path under dir, with a trailing "@" for symlinks.
std::set<std::string> Listing(const std::string &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    names.insert(e.path().lexically_relative(dir).string() + (e.is_symlink() ? "@" : ""));
  return names;
}

// Where a save goes: the path named, the file written, what was there, and its other name.
struct Place {
  const char *name;
  void (*prepare)(const std::string &dir);
  const char *named;  // relative to the run's directory
  const char *file;   // the file that takes the content
  const std::string *old;  // nullptr: none before
  const char *otherName;   // a hard link that must follow the content, or nullptr
};

const Place kPlaces[] = {
    {"new_file", [](const std::string &) {}, "panel.st", "panel.st", nullptr, nullptr},
    {"replaced_file", [](const std::string &d) { Write(d + "/panel.st", kOld); }, "panel.st", "panel.st", &kOld,
     nullptr},
    {"through_a_symlink",
     [](const std::string &d) {
       fs::create_directory(d + "/real");
       Write(d + "/real/panel.st", kOld);
       fs::create_symlink("real/panel.st", d + "/link.st");
     },
     "link.st", "real/panel.st", &kOld, nullptr},
    {"hard_linked_in_place",
     [](const std::string &d) {
       Write(d + "/panel.st", kLongOld);
       fs::create_hard_link(d + "/panel.st", d + "/other.st");
     },
     "panel.st", "panel.st", &kLongOld, "other.st"},
    {"unwritable_directory_in_place",
     [](const std::string &d) {
       fs::create_directory(d + "/ro");
       Write(d + "/ro/panel.st", kOld);
       chmod((d + "/ro").c_str(), 0555);
     },
     "ro/panel.st", "ro/panel.st", &kOld, nullptr},
};

class FailingCalls : public testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "dmm-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    faults::Reset();
    Clean();
    rmdir(dir_.c_str());
  }
  // A fresh run directory prepared for the place.
  std::string Prepare() {
    Clean();
    const std::string run = dir_ + "/run";
    fs::create_directory(run);
    GetParam().prepare(run);
    return run;
  }
  void Clean() {
    const std::string run = dir_ + "/run";
    if (!fs::exists(run)) return;
    for (const auto &e : fs::recursive_directory_iterator(run))
      if (e.is_directory() && !e.is_symlink()) chmod(e.path().c_str(), 0755);
    fs::remove_all(run);
  }
  std::string dir_;
};

bool Save(const std::string &path, const std::string &data) {
  const int h = CVI_OpenFile(path.c_str(), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY);
  if (h <= 0) return false;
  if (CVI_WriteFile(h, data.data(), int(data.size())) != int(data.size())) {
    CVI_DiscardFile(h);
    return false;
  }
  return CVI_CloseFile(h) == 0;
}

TEST_P(FailingCalls, ASaveReportsFailureOnlyWithTheOldFileKept) {
  const Place &p = GetParam();
  int runs = 0;
  for (const std::string &call : faults::Calls()) {
    std::string run = Prepare();
    faults::Reset();
    ASSERT_TRUE(Save(run + "/" + p.named, kNew)) << "without failures";
    const int calls = faults::Count(call);
    for (int n = 1; n <= calls; ++n, ++runs) {
      SCOPED_TRACE(call + " #" + std::to_string(n));
      run = Prepare();
      const std::set<std::string> before = Listing(run);
      faults::Reset();
      faults::Fail(call, n, EIO);
      const bool saved = Save(run + "/" + p.named, kNew);
      faults::Reset();

      std::set<std::string> expected = before;
      if (saved) {
        expected.insert(p.file);
        EXPECT_EQ(scratch::read_file(run + "/" + p.file), kNew);
      } else if (p.old) {
        EXPECT_EQ(scratch::read_file(run + "/" + p.file), *p.old);
      }
      EXPECT_EQ(Listing(run), expected);
      if (p.otherName) {
        EXPECT_EQ(scratch::read_file(run + "/" + p.otherName), scratch::read_file(run + "/" + p.file)) << "the hard link is kept";
      }
    }
  }
  EXPECT_GT(runs, 5);
}

INSTANTIATE_TEST_SUITE_P(Places, FailingCalls, testing::ValuesIn(kPlaces),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FailingCallsOnLoad, ALoadGivesTheBytesOrFails) {
  std::string pattern = testing::TempDir() + "dmm-faults-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string path = pattern + "/panel.st";
  Write(path, kNew);
  const auto load = [&](std::string *got) {
    const int h = CVI_OpenFile(path.c_str(), FILE_ACCESS_READ, FILE_ACTION_OPEN_EXISTING, FILE_BINARY);
    if (h <= 0) return false;
    char buffer[100];
    const int n = CVI_ReadFile(h, buffer, sizeof buffer);
    CVI_CloseFile(h);
    if (n < 0) return false;
    *got = std::string(buffer, size_t(n));
    return true;
  };
  int runs = 0;
  for (const std::string &call : faults::Calls()) {
    std::string got;
    faults::Reset();
    ASSERT_TRUE(load(&got));
    const int calls = faults::Count(call);
    for (int n = 1; n <= calls; ++n, ++runs) {
      SCOPED_TRACE(call + " #" + std::to_string(n));
      faults::Reset();
      faults::Fail(call, n, EIO);
      got.clear();
      if (load(&got)) {
        EXPECT_EQ(got, kNew);
      }
    }
  }
  faults::Reset();
  EXPECT_GE(runs, 4);
  fs::remove_all(pattern);
}

}  // namespace
