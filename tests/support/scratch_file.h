// Files a test writes for the code under test, in a folder of this process's own under the
// test's temporary folder: a file another user or an earlier run left under the same name
// can never stand in for it. The folder goes when the process that made it ends.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace scratch {

struct Folder {
  std::string path;
  pid_t owner = getpid();  // death-test children exit through here too and must leave it
  Folder() {
    std::string name = testing::TempDir() + "/dmm-test-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path.empty() && getpid() == owner) std::filesystem::remove_all(path, ignored);
  }
};

// The path of name in the process's folder, which is made on first use.
inline std::string path(const std::string &name) {
  static Folder folder;
  if (folder.path.empty()) {
    ADD_FAILURE() << "cannot make a scratch folder under " << testing::TempDir();
    return name;
  }
  return folder.path + "/" + name;
}

// Writes text to name in the process's folder and returns its path; a failed write fails
// the test rather than leaving the code to read something else.
inline std::string write_file(const std::string &name, const std::string &text) {
  const std::string at = path(name);
  std::ofstream out(at, std::ios::binary);
  out << text;
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << at;
  return at;
}

// The whole content of the file at path, "" when it cannot be read.
inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return text;
}

}  // namespace scratch
