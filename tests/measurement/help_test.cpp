// The help command starts the desktop's help viewer on "dmm.chm", quietly does nothing when
// the file is missing and says so when no viewer is. A stand-in viewer records its argument.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/measurement/fixture.h"
#include "tests/support/help_viewer.h"

namespace {

class Help : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(viewers.SetUp());
  }
  void TearDown() override {
    viewers.TearDown();
    MeasurementTest::TearDown();
  }
  viewer::Stubs viewers;
};

TEST_F(Help, OpensTheHelpFileInTheViewer) {
  viewers.HelpFile("dmm.chm");
  viewers.Install("xchm");

  op::ChooseMenuItem(menuBar, menu::PANEL);

  const viewer::Started started = viewers.Wait(std::chrono::seconds(10));
  ASSERT_EQ(started.viewer, "xchm") << "the viewer was not started";
  ASSERT_EQ(started.arguments.size(), 1u) << "one argument";
  const std::string &argument = started.arguments[0];
  ASSERT_GE(argument.size(), 7u);
  EXPECT_EQ(argument.substr(argument.size() - 7), "dmm.chm");
  std::ifstream opened(argument[0] == '/' ? argument : viewers.work() + "/" + argument);
  EXPECT_TRUE(opened.good()) << "the viewer got a path that does not resolve: " << argument;
}

// A missing file is passed over quietly; a missing viewer is told in a popup that names the
// viewers looked for, as the operator has no terminal to read a message in.
TEST_F(Help, QuietlyDoesNothingWithoutTheFileAndSaysSoWithoutAViewer) {
  viewers.Install("xchm");
  op::ChooseMenuItem(menuBar, menu::PANEL);
  EXPECT_EQ(viewers.Wait(std::chrono::milliseconds(500)).viewer, "");
  EXPECT_EQ(op::PopupsShown(), 0);

  viewers.Uninstall("xchm");
  viewers.HelpFile("dmm.chm");
  op::ExpectMessage("Справка",
                    "Справку нечем показать: не найдена ни одна из программ просмотра (xchm, kchmviewer, xdg-open).");
  op::ChooseMenuItem(menuBar, menu::PANEL);
  op::VerifyPopups();
  EXPECT_EQ(viewers.Wait(std::chrono::milliseconds(0)).viewer, "");
}

}  // namespace
