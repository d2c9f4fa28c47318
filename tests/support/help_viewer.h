// Stand-ins for the desktop's help viewers, for the tests of the help command: a scratch
// folder with a working folder, the current directory while the stand-ins are up, and a
// folder of viewer scripts, the only folder on PATH, so that no viewer of the machine ever
// starts. A script records its own name and the arguments it was started with.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace viewer {

// What a stand-in was started with; an empty name when none was.
struct Started {
  std::string viewer;
  std::vector<std::string> arguments;
};

class Stubs {
 public:
  // Makes the folders, enters the working folder and sets PATH; from the fixture's SetUp,
  // inside ASSERT_NO_FATAL_FAILURE.
  void SetUp();
  // Puts the current directory and PATH back and removes the folders; from TearDown.
  void TearDown();

  void Install(const std::string &name);  // a viewer of that name on PATH
  void Uninstall(const std::string &name);
  // Writes a help file of that name into the working folder; returns its full path.
  std::string HelpFile(const std::string &name);
  // The first stand-in started, waiting up to patience for the detached process (at least
  // one look, so zero asks whether one has started already).
  Started Wait(std::chrono::milliseconds patience) const;
  const std::string &work() const { return work_; }

 private:
  std::string root_, viewers_, work_, record_, oldPath_, oldDir_;
};

}  // namespace viewer
