// The panel with the real driver on the simulated station: what the operator sees of
// readings, ranges, functions and failures of a real instrument.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/measurement/fixture.h"
#include "tests/support/scratch_file.h"

namespace {

class EndToEnd : public PanelTest {
 protected:
  // The VISA loader takes the simulator and its station at the first session.
  // The loader traces every call, so that a test can compare what the instrument said
  // with what the panel showed.
  static void SetUpTestSuite() {
    // A path keeps the system's own bytes, so it is not converted to Windows-1251.
    setenv("DMM_STATION", reinterpret_cast<const char *>(u8"" MEASUREMENT_STATION_FILE), 1);
    unsetenv("DMM_VISA_LIBRARY");
    setenv("DMM_VISA_TRACE", TracePath().c_str(), 1);
  }
  // In the process's own scratch folder: never a file an earlier run left.
  static std::string TracePath() { return scratch::path("trace.log"); }
  static std::string Text(ViStatus st) {
    char text[256] = "";
    vxm_error_message(vi, st, text);
    return text;
  }
  // Opens the instrument as the selection does, and configures it as start-up does.
  void Open(const char *descriptor) {
    vi = 0;
    ASSERT_EQ(vxm_init(descriptor, 1, 1, &vi), VI_SUCCESS) << descriptor;
    ASSERT_NE(vi, 0u);
    GetMPstate();
    SetDMMstate();
  }
  // After opening an instrument in a function the panel does not offer: the panel and the
  // instrument itself are in DC volts with auto range.
  void ExpectSwitchedToDcVoltsWithAutoRange() {
    EXPECT_EQ(Mode, MODE_U);
    EXPECT_EQ(Range, 0);
    EXPECT_EQ(op::ShownText(mainPanel, mp::MODE), "U =");
    EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "АВД");
    ViInt16 function = 0, autoRange = 0;
    ViReal64 range = 0;
    ASSERT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
    EXPECT_EQ(function, VXM_FUNC_VDC) << "the instrument itself was switched";
    EXPECT_NE(autoRange, 0);
  }
  void TearDown() override {
    if (vi != 0) vxm_close(vi);
    vi = 0;
    PanelTest::TearDown();
  }
};

TEST_F(EndToEnd, CyclicRunShowsChangingReadings) {
  Open("VXI0::1::INSTR");
  op::ChooseMenuItem(menuBar, menu::CYCLE);
  op::Toggle(mainPanel, mp::START);
  std::set<double> shown;
  for (int pass = 0; pass < 5; ++pass) {
    LoopPass();
    shown.insert(ShownResult());
  }
  EXPECT_GT(shown.size(), 1u) << "the readings do not change";
  for (double reading : shown) EXPECT_NEAR(reading, 1.5, 0.1);
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "В =");
}

// An operator's first steps, the same under a locale whose decimal sign is a comma as in the
// C locale: the start-up without a popup, a reading, and the 100 мВ range on the instrument.
TEST_F(EndToEnd, StartUpAReadingAndThe100mVRangeWithoutAPopup) {
  Open("VXI0::1::INSTR");
  EXPECT_EQ(op::PopupsShown(), 0);
  op::Toggle(mainPanel, mp::START);
  EXPECT_NEAR(ShownResult(), 1.5, 0.1);

  op::PickRingItem(mainPanel, mp::RANGE, 1);  // "100 мВ"
  EXPECT_EQ(op::PopupsShown(), 0);
  EXPECT_EQ(Range, 0.1);
  ViInt16 function = 0, autoRange = 1;
  ViReal64 range = 0;
  ASSERT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_VDC);
  EXPECT_EQ(autoRange, 0);
  EXPECT_EQ(range, 0.1);
}

// The HP E1412A reports its ratio function by a name the driver does not select: the panel
// switches it to DC volts with auto range, as for any function it does not offer.
TEST_F(EndToEnd, RatioFunctionOfTheE1412AIsSwitchedToDcVolts) {
  Open("VXI0::8::INSTR");
  ExpectSwitchedToDcVoltsWithAutoRange();
  op::Toggle(mainPanel, mp::START);
  EXPECT_NEAR(ShownResult(), 1.234567, 1e-6);
  EXPECT_EQ(op::PopupsShown(), 0);
}

TEST_F(EndToEnd, InstrumentsLargestVoltRangeShowsAsTheLargestPanelRange) {
  Open("VXI0::1::INSTR");
  op::PickRingItem(mainPanel, mp::RANGE, 5);  // "400 В"; the instrument goes no higher than 300 V
  EXPECT_EQ(Range, 400);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "400 В");

  op::PickRingItem(mainPanel, mp::RANGE, 2);  // "1 В"
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "1 В");
  EXPECT_EQ(op::PopupsShown(), 0);
}

TEST_F(EndToEnd, UnsupportedStartingFunctionIsSwitchedToDcVolts) {
  Open("VXI0::2::INSTR");
  ExpectSwitchedToDcVoltsWithAutoRange();
}

TEST_F(EndToEnd, OverloadReadingIsShownAsTheInstrumentGivesIt) {
  Open("VXI0::3::INSTR");
  op::Toggle(mainPanel, mp::START);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RESULT), "9.900000E+37");
  EXPECT_EQ(op::PopupsShown(), 0) << "an overload is a warning, not shown";
}

TEST_F(EndToEnd, ReadTimeoutIsReportedOnceAndStopsTheRun) {
  Open("VXI0::4::INSTR");
  char text[256] = "";
  vxm_error_message(vi, VI_ERROR_TMO, text);
  op::ChooseMenuItem(menuBar, menu::CYCLE);
  op::Toggle(mainPanel, mp::START);  // 1st READ?
  LoopPass();                        // 2nd
  double lastGood = ShownResult();
  op::ExpectMessage(kTitle, text);

  LoopPass();  // 3rd: the instrument stays silent

  op::VerifyPopups();
  EXPECT_EQ(status, VI_ERROR_TMO);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  EXPECT_EQ(ShownResult(), lastGood);
  LoopPass();
  EXPECT_EQ(op::PopupsShown(), 0) << "reported once";
}

// The answers READ? got on the session, in order, from the loader's trace: the reading as
// the instrument wrote it, or "timeout".
std::vector<std::string> ReadingsOnTheWire(const std::string &trace, ViSession session) {
  std::ifstream in(trace);
  char of[32];
  std::snprintf(of, sizeof of, " vi=0x%08X ", session);
  std::vector<std::string> readings;
  bool asked = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find(of) == std::string::npos) continue;
    if (line.find(" viWrite ") != std::string::npos) {
      asked = line.find("data=\"READ?\\n\"") != std::string::npos;
    } else if (asked && line.find(" viRead ") != std::string::npos) {
      size_t data = line.find("data=\"");
      readings.push_back(line.find("VI_ERROR_TMO") != std::string::npos ? "timeout"
                         : data == std::string::npos ? "?"
                                                     : line.substr(data + 6, line.find('\\', data) - data - 6));
      asked = false;
    }
  }
  return readings;
}

// A number as the instrument wrote it ("+1.50123400E+00"), read as the C locale reads it.
double WireNumber(const std::string &text) {
  double value = 0;
  size_t sign = !text.empty() && text[0] == '+';
  std::from_chars(text.data() + sign, text.data() + text.size(), value);
  return value;
}

TEST_F(EndToEnd, AResetWhoseErrorCheckTimesOutLeavesNoErrorForTheNextCommand) {
  Open("VXI0::5::INSTR");
  op::ExpectMessage(kTitle, "Ошибка прибора: -222,\"Data out of range\"");
  op::ChooseMenuItem(menuBar, menu::RESET);
  op::VerifyPopups();

  op::PickRingItem(mainPanel, mp::MODE, 1);  // 2-wire ohms
  EXPECT_EQ(op::PopupsShown(), 0) << "the reset's error was blamed on the function change";
  EXPECT_EQ(Mode, MODE_RES);
  ViInt16 function = 0, autoRange = 0;
  ViReal64 range = 0;
  ASSERT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_RES) << "the instrument itself switched";
}

TEST_F(EndToEnd, AnAnswerThatDoesNotParseIsOnePopupAndLeavesTheSettings) {
  Open("VXI0::6::INSTR");
  op::ExpectMessage(kTitle, "Неверный ответ прибора: на запрос CONF? получено \"\"");
  op::PickRingItem(mainPanel, mp::RANGE, 2);  // "1 В"; its read-back gets the empty answer
  op::VerifyPopups();
  EXPECT_EQ(status, VI_ERROR_INV_RESPONSE);
  EXPECT_EQ(Mode, MODE_U) << "not forced to DC volts auto range by a bad answer";
  EXPECT_EQ(Range, 1);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "1 В");

  op::PickRingItem(mainPanel, mp::RANGE, 3);  // "10 В"
  EXPECT_EQ(op::PopupsShown(), 0);
  EXPECT_EQ(Range, 10);
}

// The instrument falls silent for the whole timeout in the middle of a cyclic run.
TEST_F(EndToEnd, ARealTimeoutInACyclicRunIsOnePopupAndNoReadingIsLostOrDoubled) {
  Open("VXI0::7::INSTR");
  std::vector<double> shown;
  op::ChooseMenuItem(menuBar, menu::CYCLE);
  op::Toggle(mainPanel, mp::START);  // 1st READ?
  shown.push_back(ShownResult());
  LoopPass();  // 2nd
  shown.push_back(ShownResult());

  op::ExpectMessage(kTitle, Text(VI_ERROR_TMO));
  auto start = std::chrono::steady_clock::now();
  LoopPass();  // 3rd: silent for the session's 2 s
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  op::VerifyPopups();
  EXPECT_EQ(status, VI_ERROR_TMO);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  EXPECT_EQ(ShownResult(), shown.back()) << "the last reading stays shown";
  LoopPass();
  EXPECT_EQ(op::PopupsShown(), 0) << "reported once";

  op::Toggle(mainPanel, mp::START);  // the operator starts again
  shown.push_back(ShownResult());
  LoopPass();
  shown.push_back(ShownResult());
  EXPECT_EQ(op::PopupsShown(), 0);

  std::vector<std::string> wire = ReadingsOnTheWire(TracePath(), vi);
  ASSERT_EQ(wire.size(), 5u) << "every pass asked once";
  EXPECT_EQ(wire[2], "timeout");
  wire.erase(wire.begin() + 2);
  for (size_t i = 0; i < wire.size(); ++i) EXPECT_EQ(WireNumber(wire[i]), shown[i]) << "reading " << i;
}

}  // namespace
