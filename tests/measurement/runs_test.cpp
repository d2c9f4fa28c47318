// Single and cyclic runs from the toggle, the menu and the loop, and what happens when a
// command is handled inside the read-back of a reading.
#include <algorithm>

#include "tests/measurement/fixture.h"

namespace {

class Runs : public MeasurementTest {
 protected:
  void SetUp() override {
    MeasurementTest::SetUp();
    SetMPstate();
    vxmrec::ClearLog();
  }
  static long Readings() {
    std::vector<std::string> names = vxmrec::Names();
    return std::count(names.begin(), names.end(), "vxm_read_Q");
  }
  static void ChooseCyclic() { op::ChooseMenuItem(menuBar, menu::CYCLE); }
};

TEST_F(Runs, SingleReadingFromTheToggle) {
  vxmrec::Script().reading = 2.5;
  op::Toggle(mainPanel, mp::START);

  EXPECT_EQ(Readings(), 1);
  EXPECT_EQ(ShownResult(), 2.5);
  EXPECT_EQ(Result, 2.5);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  LoopPass();
  EXPECT_EQ(Readings(), 1);
}

TEST_F(Runs, CyclicRunReadsOnEveryPassUntilTheToggleGoesOff) {
  ChooseCyclic();
  EXPECT_EQ(::Run, 0) << "choosing the cyclic mode starts nothing";
  EXPECT_TRUE(op::MenuItemChecked(menuBar, menu::CYCLE));
  EXPECT_FALSE(op::MenuItemChecked(menuBar, menu::SINGLE));

  op::Toggle(mainPanel, mp::START);
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(StartToggle(), 1);
  for (double reading : {3.0, 4.0, 5.0}) {
    vxmrec::Script().reading = reading;
    LoopPass();
    EXPECT_EQ(ShownResult(), reading);
  }
  EXPECT_EQ(Readings(), 4);

  op::Toggle(mainPanel, mp::START);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  LoopPass();
  EXPECT_EQ(Readings(), 4);
}

TEST_F(Runs, MenuStartTakesItsReadingOnTheNextPassAndMenuStopEndsARun) {
  op::ChooseMenuItem(menuBar, menu::START);
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(StartToggle(), 1);
  EXPECT_EQ(Readings(), 0);
  LoopPass();
  EXPECT_EQ(Readings(), 1) << "single mode: one reading, then the run ends";
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);

  op::ChooseMenuItem(menuBar, menu::STOP);  // idle: nothing changes
  EXPECT_EQ(::Run, 0);

  ChooseCyclic();
  op::ChooseMenuItem(menuBar, menu::START);
  LoopPass();
  LoopPass();
  op::ChooseMenuItem(menuBar, menu::START);  // running: nothing changes
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(StartToggle(), 1);
  op::ChooseMenuItem(menuBar, menu::STOP);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  LoopPass();
  EXPECT_EQ(Readings(), 3);
}

TEST_F(Runs, SingleChosenDuringACyclicRunGivesOneMoreReading) {
  ChooseCyclic();
  op::Toggle(mainPanel, mp::START);
  LoopPass();
  op::ChooseMenuItem(menuBar, menu::SINGLE);
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(StartToggle(), 1);
  LoopPass();
  LoopPass();
  EXPECT_EQ(Readings(), 3);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
}

// Commands queued by the operator while a reading is taken run inside its read-back.
struct Nested {
  const char *name;
  void (*command)();
  int32_t runAfter;
};

const Nested kNested[] = {
    {"MenuStop", [] { op::ChooseMenuItem(menuBar, menu::STOP, op::When::Queued); }, 0},
    {"ToggleOff", [] { op::Toggle(mainPanel, mp::START, op::When::Queued); }, 0},
    {"FunctionChange", [] { op::PickRingItem(mainPanel, mp::MODE, 3, op::When::Queued); }, 0},
    {"RangeChange", [] { op::PickRingItem(mainPanel, mp::RANGE, 2, op::When::Queued); }, 1},
    {"SingleMode", [] { op::ChooseMenuItem(menuBar, menu::SINGLE, op::When::Queued); }, 1},
    // A reset ending with a warning clears Run but leaves the toggle to the reading.
    {"ResetWithWarning",
     [] {
       vxmrec::Fail("vxm_reset", 0x3FFC0802);
       op::ChooseMenuItem(menuBar, menu::RESET, op::When::Queued);
     },
     0},
};

class NestedInReadBack : public Runs, public ::testing::WithParamInterface<Nested> {};

TEST_P(NestedInReadBack, DecidesTheToggleFromRunAfterTheReadBack) {
  ChooseCyclic();
  op::Toggle(mainPanel, mp::START);
  vxmrec::ClearLog();

  GetParam().command();
  mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0);  // the loop's next reading

  EXPECT_EQ(Readings(), 1);
  EXPECT_EQ(vxmrec::Log().front(), "vxm_read_Q") << "the command ran after the reading";
  EXPECT_EQ(::Run, GetParam().runAfter);
  EXPECT_EQ(StartToggle(), GetParam().runAfter);
}

INSTANTIATE_TEST_SUITE_P(Commands, NestedInReadBack, ::testing::ValuesIn(kNested),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Runs, FunctionChangeInsideTheReadBackReconfiguresAfterTheReading) {
  ChooseCyclic();
  op::Toggle(mainPanel, mp::START);
  vxmrec::ClearLog();
  // The instrument reports the new function once it has been told.
  vxmrec::During("vxm_configure", [] { vxmrec::Script().function = MODE_FRES; });

  op::PickRingItem(mainPanel, mp::MODE, 0, op::When::Queued);  // "R4пр."
  mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0);

  std::vector<std::string> expected = {"vxm_read_Q", "vxm_conf_Q", "vxm_calZeroAuto_Q",
                                       "vxm_inpImpAuto_Q", "vxm_configure(2)",
                                       "vxm_fresRang(1,0)", "vxm_inpImpAuto(0)",
                                       "vxm_calZeroAuto(1)", "vxm_conf_Q", "vxm_calZeroAuto_Q",
                                       "vxm_inpImpAuto_Q"};
  EXPECT_EQ(vxmrec::Log(), expected);
  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "Ом");
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
}

TEST_F(Runs, ExitInsideTheReadBackEndsTheLoopWithoutAnotherReading) {
  ChooseCyclic();
  op::ChooseMenuItem(menuBar, menu::START);
  op::ChooseMenuItem(menuBar, menu::EXIT, op::When::Queued);

  // The loop ends as the program's own does; the exit leaves the run as it is.
  mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0);
  while (FlagExit == 0) LoopPass();

  EXPECT_EQ(Readings(), 1);
  EXPECT_EQ(::Run, 1);
}

TEST_F(Runs, FailedReadingStopsTheRunAndKeepsThePreviousResult) {
  ChooseCyclic();
  vxmrec::Script().reading = 7.5;
  op::Toggle(mainPanel, mp::START);
  constexpr ViStatus kTimeout = static_cast<ViStatus>(0xBFFF0015);
  vxmrec::Script().clearOutputs = true;  // as the driver does before it fails
  vxmrec::Fail("vxm_read_Q", kTimeout);
  vxmrec::Script().reading = 8.5;
  op::ExpectMessage(kTitle, DriverText(kTimeout));

  EXPECT_EQ(mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0), kTimeout);

  op::VerifyPopups();
  EXPECT_EQ(ShownResult(), 7.5);
  EXPECT_EQ(Result, 7.5);
  EXPECT_EQ(status, kTimeout);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  LoopPass();
  EXPECT_EQ(Readings(), 2);
}

TEST_F(Runs, WithoutSessionTheStoredResultIsShownOnEveryPass) {
  vi = 0;
  Result = 0;
  ChooseCyclic();
  op::Toggle(mainPanel, mp::START);
  LoopPass();
  LoopPass();
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(StartToggle(), 1);
  EXPECT_EQ(ShownResult(), 0);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RESULT), "0.000000E+0");
  EXPECT_TRUE(vxmrec::Log().empty());
}

TEST_F(Runs, OnlyValueChangesTakeAReading) {
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(1));
  EXPECT_EQ(mpStart(mainPanel, mp::START, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(Readings(), 0);
}

}  // namespace
