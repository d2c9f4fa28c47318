// The panel with the real driver on the simulated station: what the operator sees of
// readings, ranges, functions and failures of a real instrument.
#include <cstdlib>
#include <set>

#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/measurement/fixture.h"

namespace {

class EndToEnd : public PanelTest {
 protected:
  // The VISA loader takes the simulator and its station at the first session.
  static void SetUpTestSuite() {
    // A path keeps the system's own bytes, so it is not converted to Windows-1251.
    setenv("DMM_STATION", reinterpret_cast<const char *>(u8"" MEASUREMENT_STATION_FILE), 1);
    unsetenv("DMM_VISA_LIBRARY");
  }
  // Opens the instrument as the selection does, and configures it as start-up does.
  void Open(const char *descriptor) {
    vi = 0;
    ASSERT_EQ(vxm_init(descriptor, 1, 1, &vi), VI_SUCCESS) << descriptor;
    ASSERT_NE(vi, 0u);
    GetMPstate();
    SetDMMstate();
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

}  // namespace
