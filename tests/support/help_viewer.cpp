// Help viewer stand-ins: shell scripts that write their record to a side file and move it
// into place, so that a record is never read half-written.
#include "tests/support/help_viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace viewer {

void Stubs::SetUp() {
  std::string pattern = testing::TempDir() + "dmm-viewer-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make " << pattern;
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(pattern.c_str(), resolved), nullptr);  // as the current directory reads
  root_ = resolved;
  viewers_ = root_ + "/viewers";
  work_ = root_ + "/work";
  record_ = root_ + "/started";
  ASSERT_EQ(mkdir(viewers_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(work_.c_str(), 0755), 0);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  oldDir_ = cwd;
  oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  ASSERT_EQ(chdir(work_.c_str()), 0);
  setenv("PATH", viewers_.c_str(), 1);
}

void Stubs::TearDown() {
  if (root_.empty()) return;
  setenv("PATH", oldPath_.c_str(), 1);
  if (chdir(oldDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldDir_;
  std::error_code failed;
  std::filesystem::remove_all(root_, failed);
  if (failed) ADD_FAILURE() << "cannot remove " << root_ << ": " << failed.message();
  root_.clear();
}

void Stubs::Install(const std::string &name) {
  const std::string path = viewers_ + "/" + name;
  std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' '" << name << "' \"$@\" > '" << record_
                      << ".part' && /bin/mv '" << record_ << ".part' '" << record_ << "'\n";
  if (chmod(path.c_str(), 0755) != 0) ADD_FAILURE() << "cannot make " << path << " executable";
}

void Stubs::Uninstall(const std::string &name) {
  if (unlink((viewers_ + "/" + name).c_str()) != 0) ADD_FAILURE() << "no viewer " << name;
}

std::string Stubs::HelpFile(const std::string &name) {
  const std::string path = work_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << "ITSF";
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return path;
}

Started Stubs::Wait(std::chrono::milliseconds patience) const {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::ifstream in(record_);
    if (in) {
      Started started;
      std::getline(in, started.viewer);
      for (std::string argument; std::getline(in, argument);) started.arguments.push_back(argument);
      return started;
    }
    if (std::chrono::steady_clock::now() >= until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace viewer
