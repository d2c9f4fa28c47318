// The help command starts the desktop's help viewer on "dmm.chm", and quietly does
// nothing when the file or the viewer is missing. A stand-in viewer records its argument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/measurement/fixture.h"

namespace {

class Help : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    char pattern[] = "/tmp/dmm-help-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    viewers = root + "/viewers";
    work = root + "/work";
    record = root + "/viewer-argument";
    ASSERT_EQ(mkdir(viewers.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    std::ofstream(viewers + "/xchm") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record
                                     << ".part' && /bin/mv '" << record << ".part' '" << record
                                     << "'\n";
    ASSERT_EQ(chmod((viewers + "/xchm").c_str(), 0755), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir = cwd;
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ASSERT_EQ(chdir(work.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
    setenv("PATH", oldPath.c_str(), 1);
    std::system(("/bin/rm -rf '" + root + "'").c_str());
    MeasurementTest::TearDown();
  }
  void HelpFileInWorkingDirectory() { std::ofstream(work + "/dmm.chm") << "ITSF"; }
  void ViewerOnPath(bool present) {
    std::string path = present ? viewers + ":" + oldPath : root + "/nothing-here";
    setenv("PATH", path.c_str(), 1);
  }
  // What the viewer was started with, waiting a while for the detached process.
  std::string ViewerArgument(std::chrono::milliseconds patience) {
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(record);
      if (in) {
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
  }

  std::string root, viewers, work, record, oldDir, oldPath;
};

TEST_F(Help, OpensTheHelpFileInTheViewer) {
  HelpFileInWorkingDirectory();
  ViewerOnPath(true);

  op::ChooseMenuItem(menuBar, menu::PANEL);

  std::string argument = ViewerArgument(std::chrono::seconds(10));
  ASSERT_FALSE(argument.empty()) << "the viewer was not started";
  argument.erase(argument.find_last_not_of('\n') + 1);
  EXPECT_EQ(argument.find('\n'), std::string::npos) << "one argument: " << argument;
  EXPECT_EQ(argument.substr(argument.size() - 7), "dmm.chm");
  std::ifstream opened(argument[0] == '/' ? argument : work + "/" + argument);
  EXPECT_TRUE(opened.good()) << "the viewer got a path that does not resolve: " << argument;
}

TEST_F(Help, QuietlyDoesNothingWithoutFileOrViewer) {
  for (bool fileThere : {false, true}) {
    ViewerOnPath(!fileThere);
    if (fileThere) HelpFileInWorkingDirectory();

    op::ChooseMenuItem(menuBar, menu::PANEL);

    EXPECT_EQ(ViewerArgument(std::chrono::milliseconds(500)), "");
    EXPECT_EQ(op::PopupsShown(), 0);
  }
}

}  // namespace
