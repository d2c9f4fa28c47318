// Reset, self-test and the version panel.
#include "tests/measurement/fixture.h"

namespace {

constexpr ViStatus kError = static_cast<ViStatus>(0xBFFC0800);
constexpr ViStatus kWarning = 0x3FFC0802;

using Strings = std::vector<std::string>;

class Maintenance : public MeasurementTest {
 protected:
  // Settings away from the defaults, drawn on the panel, with a cyclic run in progress.
  static void ChosenSettingsWhileRunning() {
    Mode = MODE_I;
    Range = 1;
    Autozero = 1;
    Autoimp = 1;
    RangeI = 1;
    RangeRES = 1000;
    CyclicRunActive();
    vxmrec::ClearLog();
  }
  static void ExpectChosenSettingsKept() {
    EXPECT_EQ(Mode, MODE_I);
    EXPECT_EQ(Range, 1);
    EXPECT_EQ(Autozero, 1);
    EXPECT_EQ(Autoimp, 1);
    EXPECT_EQ(op::ShownText(mainPanel, mp::MODE), "I =");
    EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "1 А");
  }
  static void ExpectDefaultsShown() {
    EXPECT_EQ(Mode, MODE_U);
    EXPECT_EQ(Range, 0);
    EXPECT_EQ(Autozero, 0);
    EXPECT_EQ(Autoimp, 0);
    EXPECT_EQ(op::ShownText(mainPanel, mp::MODE), "U =");
    EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "АВД");
    EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "В =");
    EXPECT_EQ(RangeI, 1) << "the remembered ranges survive a reset";
    EXPECT_EQ(RangeRES, 1000);
    EXPECT_EQ(Cycle, 1) << "so does the start mode";
  }
};

// A reset from chosen settings during a cyclic run: the run stops in every case.
struct ResetCase {
  const char *name;
  bool fromMenu;          // the menu item RESET, else the button
  bool session;
  ViStatus earlier;       // left in status by an earlier command
  ViStatus resetStatus;   // what vxm_reset returns
  Strings calls;          // the driver calls made, by name
  bool popup;             // the driver's text in a popup titled with the instrument title
  bool defaults;          // the defaults shown, else the chosen settings kept
  int32_t startAfter;     // the start toggle afterwards
};

const ResetCase kResets[] = {
    {"SendsTheDefaults", true, true, 0, 0,
     {"vxm_reset", "vxm_configure", "vxm_voltDcRang", "vxm_inpImpAuto", "vxm_calZeroAuto",
      "vxm_conf_Q", "vxm_calZeroAuto_Q", "vxm_inpImpAuto_Q"},
     false, true, 0},
    {"WithoutSessionIgnoresAnEarlierFailure", false, false, kError, 0, {}, false, true, 0},
    {"FailureIsReportedAndChangesNoSetting", true, true, 0, kError,
     {"vxm_reset", "vxm_error_message"}, true, false, 0},
    {"WarningLeavesThePanel", true, true, 0, kWarning, {"vxm_reset"}, false, false, 1},
};

class Reset : public Maintenance, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(Reset, StopsTheRun) {
  const ResetCase &c = GetParam();
  ChosenSettingsWhileRunning();
  if (!c.session) vi = 0;
  status = c.earlier;
  vxmrec::Script().autozero = 0;  // the instrument's own default, read back after a reset
  if (c.resetStatus != 0) vxmrec::Fail("vxm_reset", c.resetStatus);
  if (c.popup) op::ExpectMessage(kTitle, DriverText(c.resetStatus));

  if (c.fromMenu)
    op::ChooseMenuItem(menuBar, menu::RESET);
  else
    op::Click(mainPanel, mp::RESET);

  EXPECT_EQ(op::PopupsShown(), c.popup ? 1 : 0);
  op::VerifyPopups();
  EXPECT_EQ(vxmrec::Names(), c.calls);
  if (c.defaults)
    ExpectDefaultsShown();
  else
    ExpectChosenSettingsKept();
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), c.startAfter);
}

INSTANTIATE_TEST_SUITE_P(Maintenance, Reset, ::testing::ValuesIn(kResets),
                         [](const auto &info) { return std::string(info.param.name); });

std::string labelDuringTest;
int cursorDuringTest;

TEST_F(Maintenance, SelfTestShowsItIsBusyWhileTheDriverWorks) {
  labelDuringTest.clear();
  cursorDuringTest = 0;
  vxmrec::During("vxm_self_test", [] {
    labelDuringTest = op::ShownText(mainPanel, mp::SELFTEST);
    cursorDuringTest = op::CursorShape();
  });
  vxmrec::Script().selfTestMessage = "Самоконтроль пройден";
  op::ExpectMessage(kTitle, "Самоконтроль пройден");

  op::Click(mainPanel, mp::SELFTEST);

  op::VerifyPopups();
  EXPECT_EQ(labelDuringTest, "ждите...");
  EXPECT_EQ(cursorDuringTest, CURSOR_BUSY);
  EXPECT_EQ(op::ShownText(mainPanel, mp::SELFTEST), "Самоконтроль");
  EXPECT_EQ(op::CursorShape(), CURSOR_RESTORE);
}

TEST_F(Maintenance, FailingSelfTestShowsOnlyTheInstrumentsMessage) {
  CyclicRunActive();
  vxmrec::Fail("vxm_self_test", kError);
  vxmrec::Script().selfTestMessage = "Ошибка АЦП";
  op::ExpectMessage(kTitle, "Ошибка АЦП");

  op::ChooseMenuItem(menuBar, menu::SELFTEST);

  op::VerifyPopups();
  EXPECT_EQ(status, kError);
  EXPECT_EQ(::Run, 1) << "a self-test does not stop a run";
  EXPECT_EQ(StartToggle(), 1);
}

TEST_F(Maintenance, SelfTestWithoutSessionShowsTheLastMessageOrThatThereIsNoSession) {
  vi = 0;
  op::ExpectMessage(kTitle, "Самоконтроль не выполнен: нет сеанса с прибором");
  op::ChooseMenuItem(menuBar, menu::SELFTEST);
  op::VerifyPopups();

  vi = kSession;
  op::ExpectMessage(kTitle, "Self-test passed");
  op::ChooseMenuItem(menuBar, menu::SELFTEST);
  op::VerifyPopups();

  vi = 0;
  op::ExpectMessage(kTitle, "Self-test passed");
  op::ChooseMenuItem(menuBar, menu::SELFTEST);
  op::VerifyPopups();
  EXPECT_EQ(vxmrec::Names(), std::vector<std::string>{"vxm_self_test"});
}

TEST_F(Maintenance, VersionAsksTheDriverEvenWithoutSession) {
  vi = 0;
  vxmrec::Fail("vxm_revision_query", kError);
  op::ChooseMenuItem(menuBar, menu::VERS);
  EXPECT_TRUE(op::PanelShown(aboutPanel));
  EXPECT_EQ(op::ShownText(aboutPanel, about::DRVR_VERSION), "???");
  EXPECT_EQ(op::ShownText(aboutPanel, about::SOFT_VERSION), "1.06");

  vxmrec::Script().driverRevision = "vxm 2.3";
  op::ChooseMenuItem(menuBar, menu::VERS);
  EXPECT_EQ(op::ShownText(aboutPanel, about::DRVR_VERSION), "vxm 2.3");

  const std::string longRevision(100, '7');
  vxmrec::Script().driverRevision = longRevision;
  op::ChooseMenuItem(menuBar, menu::VERS);
  EXPECT_EQ(op::ShownText(aboutPanel, about::DRVR_VERSION), longRevision.substr(0, 64))
      << "a revision longer than the field is cut, not left out";
  EXPECT_EQ(vxmrec::Names(), (std::vector<std::string>{"vxm_revision_query", "vxm_revision_query",
                                                        "vxm_revision_query"}));
  EXPECT_EQ(op::PopupsShown(), 0);
  EXPECT_EQ(status, 0) << "the revision query is not a checked call";
}

}  // namespace
