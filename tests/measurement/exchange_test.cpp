// The driver calls of every operation, in order, with and without failures, and the
// mapping of the reported configuration onto the panel.
#include <vector>

#include "tests/measurement/fixture.h"

namespace {

constexpr ViStatus kError = static_cast<ViStatus>(0xBFFC0800);
constexpr ViStatus kWarning = 0x3FFC0803;

// What the operator (or the loop) does; each starts from a cyclic run in progress.
enum class Action { FunctionI, FunctionRES, FunctionFRES, Range10V, AutozeroOn, AutoimpOn,
                    LoopReading, Reset, ReadBackOfOtherFunction };

void Perform(Action action) {
  switch (action) {
    case Action::FunctionI: op::PickRingItem(mainPanel, mp::MODE, 3); break;
    case Action::FunctionRES: op::PickRingItem(mainPanel, mp::MODE, 1); break;
    case Action::FunctionFRES: op::PickRingItem(mainPanel, mp::MODE, 0); break;
    case Action::Range10V: op::PickRingItem(mainPanel, mp::RANGE, 3); break;
    case Action::AutozeroOn: op::PickRingItem(mainPanel, mp::AUTOZERO, 1); break;
    case Action::AutoimpOn: op::Toggle(mainPanel, mp::AUTOIMP); break;
    case Action::LoopReading: mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0); break;
    case Action::Reset: op::Click(mainPanel, mp::RESET); break;
    case Action::ReadBackOfOtherFunction:
      vxmrec::Script().function = 4;
      GetDMMstate();
      break;
  }
}

using Log = std::vector<std::string>;
const Log kQueries = {"vxm_conf_Q", "vxm_calZeroAuto_Q", "vxm_inpImpAuto_Q"};

Log Concat(std::initializer_list<Log> parts) {
  Log all;
  for (const Log &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Case {
  const char *name;
  Action action;
  const char *failing;  // the function scripted to return failStatus, or "" for none
  ViStatus failStatus;
  Log calls;            // the driver calls made, in order
  bool popup;           // one error popup titled with the instrument title
  int32_t runAfter;     // the run flag afterwards; START must match it
  bool sessionOpen = true;
};

const Log kFunctionI = Concat({{"vxm_configure(7)", "vxm_currDcRang(1,0)", "vxm_inpImpAuto(0)",
                                "vxm_calZeroAuto(0)"}, kQueries});
const Log kRange10V = Concat({{"vxm_configure(5)", "vxm_voltDcRang(0,10)", "vxm_inpImpAuto(0)",
                               "vxm_calZeroAuto(0)"}, kQueries});
const Log kReset = Concat({{"vxm_reset", "vxm_configure(5)", "vxm_voltDcRang(1,0)",
                            "vxm_inpImpAuto(0)", "vxm_calZeroAuto(0)"}, kQueries});
const Log kForced = {"vxm_conf_Q", "vxm_configure(5)", "vxm_voltDcRang(1,10)",
                     "vxm_calZeroAuto_Q", "vxm_inpImpAuto_Q"};

const Case kCases[] = {
    // Successful operations: seven calls for a function or range change, four for a switch.
    {"FunctionChange", Action::FunctionI, "", 0, kFunctionI, false, 0},
    {"ResistanceChange", Action::FunctionRES, "", 0,
     Concat({{"vxm_configure(3)", "vxm_resRang(1,0)", "vxm_inpImpAuto(0)", "vxm_calZeroAuto(0)"},
             kQueries}), false, 0},
    {"RangeChangeKeepsRun", Action::Range10V, "", 0, kRange10V, false, 1},
    {"AutozeroChange", Action::AutozeroOn, "", 0, Concat({{"vxm_calZeroAuto(1)"}, kQueries}),
     false, 1},
    {"AutoimpChange", Action::AutoimpOn, "", 0, Concat({{"vxm_inpImpAuto(1)"}, kQueries}), false,
     1},
    {"Reading", Action::LoopReading, "", 0, Concat({{"vxm_read_Q"}, kQueries}), false, 1},
    {"Reset", Action::Reset, "", 0, kReset, false, 0},
    {"ForcedToDcVolts", Action::ReadBackOfOtherFunction, "", 0, kForced, false, 1},

    // A failed checked call: one popup, the run stopped, nothing after it.
    {"ConfigureFails", Action::FunctionI, "vxm_configure", kError,
     {"vxm_configure(7)", "vxm_error_message"}, true, 0},
    {"VoltRangeFails", Action::Range10V, "vxm_voltDcRang", kError,
     {"vxm_configure(5)", "vxm_voltDcRang(0,10)", "vxm_error_message"}, true, 0},
    {"CurrentRangeFails", Action::FunctionI, "vxm_currDcRang", kError,
     {"vxm_configure(7)", "vxm_currDcRang(1,0)", "vxm_error_message"}, true, 0},
    {"ResistanceRangeFails", Action::FunctionRES, "vxm_resRang", kError,
     {"vxm_configure(3)", "vxm_resRang(1,0)", "vxm_error_message"}, true, 0},
    {"FourWireRangeFails", Action::FunctionFRES, "vxm_fresRang", kError,
     {"vxm_configure(2)", "vxm_fresRang(1,0)", "vxm_error_message"}, true, 0},
    {"ConfQueryFails", Action::AutozeroOn, "vxm_conf_Q", kError,
     {"vxm_calZeroAuto(1)", "vxm_conf_Q", "vxm_error_message"}, true, 0},
    {"ReadFails", Action::LoopReading, "vxm_read_Q", kError, {"vxm_read_Q", "vxm_error_message"},
     true, 0},
    {"ResetFails", Action::Reset, "vxm_reset", kError, {"vxm_reset", "vxm_error_message"}, true, 0},
    {"ForcedConfigureFails", Action::ReadBackOfOtherFunction, "vxm_configure", kError,
     {"vxm_conf_Q", "vxm_configure(5)", "vxm_error_message"}, true, 0},
    {"ForcedRangeFails", Action::ReadBackOfOtherFunction, "vxm_voltDcRang", kError,
     {"vxm_conf_Q", "vxm_configure(5)", "vxm_voltDcRang(1,10)", "vxm_error_message"}, true, 0},

    // Unchecked calls failing, and warnings anywhere: no popup, the operation completes.
    {"AutozeroSendFails", Action::AutozeroOn, "vxm_calZeroAuto", kError,
     Concat({{"vxm_calZeroAuto(1)"}, kQueries}), false, 1},
    {"ImpedanceSendFails", Action::Range10V, "vxm_inpImpAuto", kError, kRange10V, false, 1},
    {"AutozeroQueryFails", Action::LoopReading, "vxm_calZeroAuto_Q", kError,
     Concat({{"vxm_read_Q"}, kQueries}), false, 1},
    {"ImpedanceQueryFails", Action::AutoimpOn, "vxm_inpImpAuto_Q", kError,
     Concat({{"vxm_inpImpAuto(1)"}, kQueries}), false, 1},
    {"ConfigureWarns", Action::FunctionI, "vxm_configure", kWarning, kFunctionI, false, 0},
    {"RangeWarns", Action::Range10V, "vxm_voltDcRang", kWarning, kRange10V, false, 1},
    {"ConfQueryWarns", Action::Range10V, "vxm_conf_Q", kWarning, kRange10V, false, 1},
    {"ReadWarns", Action::LoopReading, "vxm_read_Q", kWarning, Concat({{"vxm_read_Q"}, kQueries}),
     false, 1},

    // Without a session no operation calls the driver.
    {"NoSessionFunction", Action::FunctionI, "", 0, {}, false, 0, false},
    {"NoSessionRange", Action::Range10V, "", 0, {}, false, 1, false},
    {"NoSessionAutozero", Action::AutozeroOn, "", 0, {}, false, 1, false},
    {"NoSessionAutoimp", Action::AutoimpOn, "", 0, {}, false, 1, false},
    {"NoSessionReading", Action::LoopReading, "", 0, {}, false, 1, false},
    {"NoSessionReset", Action::Reset, "", 0, {}, false, 0, false},
    {"NoSessionReadBack", Action::ReadBackOfOtherFunction, "", 0, {}, false, 1, false},
};

class DriverCalls : public MeasurementTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DriverCalls, AreMadeInOrderAndFailuresReportedOnce) {
  const Case &c = GetParam();
  if (!c.sessionOpen) vi = 0;
  CyclicRunActive();
  vxmrec::ClearLog();
  if (*c.failing != '\0') vxmrec::Fail(c.failing, c.failStatus);
  if (c.popup) op::ExpectMessage(kTitle, DriverText(c.failStatus));

  Perform(c.action);

  EXPECT_EQ(vxmrec::Log(), c.calls);
  EXPECT_EQ(op::PopupsShown(), c.popup ? 1 : 0) << "one popup for a failure, none otherwise";
  op::VerifyPopups();
  EXPECT_EQ(::Run, c.runAfter);
  EXPECT_EQ(StartToggle(), c.runAfter);
  // A reported failure stays in status; unchecked calls never put theirs there.
  if (c.popup)
    EXPECT_EQ(status, c.failStatus);
  else
    EXPECT_GE(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, DriverCalls, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The reported range is mapped onto the function's table.
struct Mapping {
  int16_t function;
  ViInt16 autoRange;
  double reported;
  double range;
  const char *shown;
};

class RangeMapping : public MeasurementTest, public ::testing::WithParamInterface<Mapping> {};

TEST_P(RangeMapping, SelectsTheNearestTableRange) {
  const Mapping &m = GetParam();
  vxmrec::Script().function = m.function;
  vxmrec::Script().autoRange = m.autoRange;
  vxmrec::Script().range = m.reported;

  GetDMMstate();

  EXPECT_EQ(Mode, m.function);
  EXPECT_DOUBLE_EQ(Range, m.range);
  EXPECT_DOUBLE_EQ(RangeRing(), m.range);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), m.shown);
}

INSTANTIATE_TEST_SUITE_P(Reported, RangeMapping,
                         ::testing::Values(Mapping{MODE_U, 0, 0.5, 1, "1 В"},
                                           Mapping{MODE_U, 0, 1.05, 1, "1 В"},
                                           Mapping{MODE_U, 0, 1.1, 1, "1 В"},
                                           Mapping{MODE_U, 0, 1.2, 10, "10 В"},
                                           Mapping{MODE_U, 0, 1000, 400, "400 В"},
                                           Mapping{MODE_U, 0, 300, 400, "400 В"},
                                           Mapping{MODE_U, 0, 0.001, 0.1, "100 мВ"},
                                           Mapping{MODE_U, 1, 100, 0, "АВД"},
                                           Mapping{MODE_RES, 0, 110, 100, "100 Ом"},
                                           Mapping{MODE_RES, 0, 111, 1000, "1 кОм"},
                                           Mapping{MODE_FRES, 0, 1e9, 1e8, "100 МОм"},
                                           Mapping{MODE_I, 0, 3, 3, "3 А"},
                                           Mapping{MODE_I, 1, 0.01, 0, "АВД"}));

TEST_F(MeasurementTest, AnotherReportedFunctionIsSwitchedToDcVoltsInAutoRange) {
  Range = 100;
  vxmrec::Script().function = 9;
  vxmrec::Script().autoRange = 0;
  vxmrec::Script().range = 100;

  GetDMMstate();

  EXPECT_EQ(Mode, MODE_U);
  EXPECT_EQ(Range, 0);
  EXPECT_EQ(op::ShownText(mainPanel, mp::MODE), "U =");
  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "В =");
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "АВД");
}

TEST_F(MeasurementTest, ReadBackWithoutSessionKeepsTheRange) {
  vi = 0;
  Mode = MODE_RES;
  Range = 10000;
  Autozero = 1;

  GetDMMstate();

  EXPECT_EQ(Mode, MODE_RES);
  EXPECT_EQ(Range, 10000);
  EXPECT_EQ(Autozero, 1);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "10 кОм");
  EXPECT_TRUE(vxmrec::Log().empty());
}

TEST_F(MeasurementTest, FailedConfigurationKeepsTheOperatorsChoiceOnThePanel) {
  SetMPstate();
  vxmrec::Fail("vxm_voltDcRang", kError);
  op::ExpectMessage(kTitle, DriverText(kError));

  op::PickRingItem(mainPanel, mp::RANGE, 4);  // "100 В"

  EXPECT_EQ(Range, 100);
  EXPECT_EQ(RangeU, 100);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "100 В");
}

// The driver clears a query's out-values before it fails; the settings must not take them.
TEST_F(MeasurementTest, FailedQueriesKeepTheSettingsTheyWouldReport) {
  for (const char *query : {"vxm_conf_Q", "vxm_calZeroAuto_Q", "vxm_inpImpAuto_Q"}) {
    SCOPED_TRACE(query);
    vxmrec::Reset();
    vxmrec::Script().clearOutputs = true;
    vxmrec::Script().function = MODE_I;
    vxmrec::Script().autoRange = 0;
    vxmrec::Script().range = 0.1;
    vxmrec::Script().autozero = 1;
    vxmrec::Script().autoimp = 1;
    Mode = MODE_I;
    Range = 0.1;
    Autozero = 1;
    Autoimp = 1;
    vxmrec::Fail(query, kError);
    bool reported = std::string(query) == "vxm_conf_Q";
    if (reported) op::ExpectMessage(kTitle, DriverText(kError));

    GetDMMstate();

    EXPECT_EQ(op::PopupsShown(), reported ? 1 : 0) << "only a failed vxm_conf_Q is reported";
    op::VerifyPopups();
    EXPECT_EQ(Mode, MODE_I);
    EXPECT_EQ(Range, 0.1);
    EXPECT_EQ(Autozero, 1);
    EXPECT_EQ(Autoimp, 1);
  }
}

TEST_F(MeasurementTest, EachFunctionComesBackWithItsLastChosenRange) {
  SetMPstate();
  vxmrec::Values &instrument = vxmrec::Script();
  instrument.function = MODE_I;
  op::PickRingItem(mainPanel, mp::MODE, 3);  // "I =", auto range
  instrument.autoRange = 0;
  instrument.range = 1;
  op::PickRingItem(mainPanel, mp::RANGE, 3);  // "1 А"
  EXPECT_EQ(RangeI, 1);

  instrument.function = MODE_RES;
  instrument.autoRange = 1;
  op::PickRingItem(mainPanel, mp::MODE, 1);  // "R2пр.", no range chosen for it yet
  EXPECT_EQ(Range, 0);
  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "Ом");
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "АВД");

  vxmrec::ClearLog();
  instrument.function = MODE_I;
  instrument.autoRange = 0;
  op::PickRingItem(mainPanel, mp::MODE, 3);  // back to "I ="
  ASSERT_GE(vxmrec::Log().size(), 2u);
  EXPECT_EQ(vxmrec::Log()[1], "vxm_currDcRang(0,1)");
  EXPECT_EQ(Range, 1);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "1 А");
  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "А =");
}

TEST_F(MeasurementTest, CheckErrLeavesSuccessAndWarningsAlone) {
  for (int32_t st : {0, kWarning}) {
    CyclicRunActive();
    status = st;
    EXPECT_EQ(CheckErr(), st);
    EXPECT_EQ(::Run, 1);
    EXPECT_EQ(StartToggle(), 1);
  }
  EXPECT_TRUE(vxmrec::Log().empty());
}

}  // namespace
