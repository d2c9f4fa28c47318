// Test fixtures: the loaded panels with every setting back at its value of program start,
// and the same with the recording driver and a session open on it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/shared/shared.h"
#include "measurement/measurement.h"
#include "tests/support/operator.h"
#include "tests/support/panels.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

inline constexpr const char *kTitle = "Мультиметр HP E1412A";
inline constexpr uint32_t kSession = 77;

// The panels loaded and every setting at its value of program start.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadProgramPanels());
    std::snprintf(TitleMsg, sizeof TitleMsg, "%s", kTitle);
    ::Run = 0;
    FlagExit = 0;
    Mode = MODE_U;
    Range = 0;
    Autozero = 0;
    Autoimp = 0;
    RangeU = RangeI = RangeRES = RangeFRES = 0;
    Cycle = 0;
    status = 0;
    Result = 0;
    selfTestMsg[0] = '\0';
  }
  void TearDown() override {
    op::VerifyPopups();
    DiscardProgramPanels();
  }

  // One pass of the program's event loop.
  static void LoopPass() { EventLoopPass(); }
  static int32_t StartToggle() {
    int32_t on = -1;
    GetCtrlVal(mainPanel, mp::START, &on);
    return on;
  }
  static double ShownResult() {
    double value = -1;
    GetCtrlVal(mainPanel, mp::RESULT, &value);
    return value;
  }
  static double RangeRing() {
    double value = -1;
    GetCtrlVal(mainPanel, mp::RANGE, &value);
    return value;
  }
  // A cyclic run in progress, as the start toggle leaves it.
  static void CyclicRunActive() {
    Cycle = 1;
    ::Run = 1;
    SetMPstate();
    SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(1));
  }
};

// With the recording driver and a session open on it.
class MeasurementTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    vxmrec::Reset();
    vi = kSession;
  }
  // The recorder's text for a status, as the error popup shows it.
  static std::string DriverText(ViStatus st) {
    char text[32];
    std::snprintf(text, sizeof text, "status %08X", static_cast<unsigned>(st));
    return text;
  }
};
