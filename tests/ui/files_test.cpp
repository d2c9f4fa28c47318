// Binary files over the system's calls (a replaced file changes only when complete), the
// program's directory, and the help viewer started detached.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/help_viewer.h"
#include "tests/support/operator.h"
#include "tests/support/scratch_file.h"
#include "ui/toolkit.h"

namespace {

int FilesIn(const std::string &dir) {
  int n = 0;
  std::string command = "ls -A '" + dir + "' | wc -l";
  if (FILE *p = popen(command.c_str(), "r")) {
    if (fscanf(p, "%d", &n) != 1) n = -1;
    pclose(p);
  }
  return n;
}

class Files : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "dmm-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    target_ = dir_ + "/panel.st";
  }
  void TearDown() override { (void)!std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void Write(const std::string &path, const std::string &content) { std::ofstream(path, std::ios::binary) << content; }
  std::string dir_, target_;
};

TEST_F(Files, AReplacedFileChangesOnlyWhenClosedAndKeepsItsPermissions) {
  Write(target_, "old content");
  chmod(target_.c_str(), 0640);
  const int h = CVI_OpenFile(target_.c_str(), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY);
  ASSERT_GT(h, 0);
  const std::string data(56, '\x68');
  EXPECT_EQ(CVI_WriteFile(h, data.data(), int(data.size())), 56);
  EXPECT_EQ(scratch::read_file(target_), "old content");
  EXPECT_EQ(CVI_CloseFile(h), 0);
  EXPECT_EQ(scratch::read_file(target_), data);
  struct stat st {};
  stat(target_.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(dir_), 1);  // no temporary left behind
}

TEST_F(Files, ANewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(022);
  const int h = CVI_OpenFile(target_.c_str(), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY);
  ASSERT_GT(h, 0);
  CVI_WriteFile(h, "abc", 3);
  EXPECT_EQ(CVI_CloseFile(h), 0);
  umask(mask);
  struct stat st {};
  stat(target_.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(scratch::read_file(target_), "abc");
}

TEST_F(Files, ADiscardedReplacementLeavesTheTargetAsItWas) {
  Write(target_, "keep me");
  int h = CVI_OpenFile(target_.c_str(), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY);
  ASSERT_GT(h, 0);
  CVI_WriteFile(h, "partial", 7);
  EXPECT_EQ(CVI_DiscardFile(h), 0);
  EXPECT_EQ(scratch::read_file(target_), "keep me");
  EXPECT_EQ(FilesIn(dir_), 1);
}

TEST_F(Files, ReadingGivesTheBytesThereAndAMissingFileOrADirectoryDoesNotOpen) {
  Write(target_, std::string("\x01\x02\x00\x68", 4));
  const int h = CVI_OpenFile(target_.c_str(), FILE_ACCESS_READ, FILE_ACTION_OPEN_EXISTING, FILE_BINARY);
  ASSERT_GT(h, 0);
  char buf[100];
  EXPECT_EQ(CVI_ReadFile(h, buf, 100), 4);
  EXPECT_EQ(std::string(buf, 4), std::string("\x01\x02\x00\x68", 4));
  EXPECT_EQ(CVI_ReadFile(h, buf, 100), 0);
  EXPECT_EQ(CVI_CloseFile(h), 0);
  EXPECT_EQ(CVI_OpenFile((dir_ + "/missing.st").c_str(), FILE_ACCESS_READ, FILE_ACTION_OPEN_EXISTING, FILE_BINARY), 0);
  EXPECT_EQ(CVI_OpenFile((dir_ + "/no/such/dir.st").c_str(), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY), 0);
  // A directory is no file to read or to replace, and is left as it was.
  const std::string directory = dir_ + "/directory.st";
  mkdir(directory.c_str(), 0755);
  EXPECT_EQ(CVI_OpenFile(directory.c_str(), FILE_ACCESS_READ, FILE_ACTION_OPEN_EXISTING, FILE_BINARY), 0);
  EXPECT_EQ(CVI_OpenFile(directory.c_str(), FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY), 0);
  EXPECT_EQ(FilesIn(dir_), 2);
  EXPECT_EQ(FilesIn(directory), 0);
  EXPECT_EQ(CVI_OpenFile("", FILE_ACCESS_READ, FILE_ACTION_OPEN_EXISTING, FILE_BINARY), 0);
  EXPECT_EQ(CVI_ReadFile(h, buf, 1), -1);  // closed
  EXPECT_EQ(CVI_WriteFile(12345, buf, 1), -1);
}

TEST(ProjectDir, IsTheDirectoryOfTheRunningProgram) {
  char dir[MAX_PATHNAME_LEN];
  ASSERT_EQ(GetProjectDir(dir), 0);
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  EXPECT_EQ(std::string(dir) + "/" + program_invocation_short_name, exe);
}

// Viewer stand-ins on PATH that record how they were started.
class Help : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(viewers_.SetUp()); }
  void TearDown() override { viewers_.TearDown(); }
  viewer::Stubs viewers_;
};

TEST_F(Help, TheFileInTheCurrentDirectoryOpensInTheFirstViewerFound) {
  const std::string file = viewers_.HelpFile("dmm.chm");
  viewers_.Install("kchmviewer");
  viewers_.Install("xdg-open");
  EXPECT_EQ(ShowHtmlHelp("dmm.chm", 0, nullptr), 0);
  const viewer::Started started = viewers_.Wait(std::chrono::seconds(5));
  EXPECT_EQ(started.viewer, "kchmviewer");
  EXPECT_EQ(started.arguments, std::vector<std::string>{file});
}

TEST_F(Help, AMissingFileIsReportedQuietlyAMissingViewerInAPopupToo) {
  viewers_.Install("xchm");
  EXPECT_LT(ShowHtmlHelp("no-such.chm", 0, nullptr), 0);
  EXPECT_EQ(op::PopupsShown(), 0);
  viewers_.HelpFile("dmm.chm");
  viewers_.Uninstall("xchm");
  op::ExpectMessage("Справка",
                    "Справку нечем показать: не найдена ни одна из программ просмотра (xchm, kchmviewer, xdg-open).");
  EXPECT_LT(ShowHtmlHelp("dmm.chm", 0, nullptr), 0);
  op::VerifyPopups();
  EXPECT_EQ(viewers_.Wait(std::chrono::milliseconds(0)).viewer, "");
}

}  // namespace
