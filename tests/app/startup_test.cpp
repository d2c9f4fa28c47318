// Start-up, the selection wait, the event loop and shut-down, through the real program and
// toolkit on simulated stations, each scenario in a process of its own. The driver is the
// recording stand-in; the operator's actions are queued so that they happen inside the
// program's own event processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "tests/support/fresh_process.h"
#include "tests/support/station_file.h"
#include "tests/support/operator.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

constexpr const char *DEMO_TITLE = "VK-9";
constexpr const char *DEMO_QUESTION =
    "Инструмент не найден.\nЗапустить управляющую панель  в демо-режиме?";

size_t stepsLeft = 0;  // queued steps that have not run yet

// Each step runs inside one ProcessSystemEvents of the program, the next in the one after.
void QueueSteps(std::vector<std::function<void()>> steps, size_t next = 0) {
  if (next == 0) stepsLeft = steps.size();
  if (next >= steps.size()) return;
  op::Queue([steps, next] {
    --stepsLeft;
    steps[next]();
    QueueSteps(steps, next + 1);
  });
}

int StartProgram() {
  int rc = WinMain(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(stepsLeft, 0u) << "the program ended before every queued step ran";
  return rc;
}

// Repeats check in every ProcessSystemEvents until it returns true; gives up, failing the
// scenario and asking for exit, when it has not come true after many passes.
void QueueUntil(std::function<bool()> check, int passesLeft = 2000) {
  op::Queue([check, passesLeft] {
    if (check()) return;
    if (passesLeft > 0) return QueueUntil(check, passesLeft - 1);
    ADD_FAILURE() << "the awaited state never came";
    FlagExit = 1;
  });
}

bool Called(const std::string &function) {
  std::vector<std::string> names = vxmrec::Names();
  return std::find(names.begin(), names.end(), function) != names.end();
}

long Count(const std::string &function) {
  std::vector<std::string> names = vxmrec::Names();
  return std::count(names.begin(), names.end(), function);
}

void UseNoSupportedStation() {
  UseStation("none-supported", {{"VXI0::24::INSTR", 3, 0, 24, 0x123, ""},
                                {"VXI0::8::INSTR", 0, 0, 8, 324, ""}});
}
void UseOneInstrumentStation() { UseStation("one", {{"VXI0::24::INSTR", 3, 0, 24, 324, ""}}); }
void UseTwoInstrumentStation() {
  UseStation("two", {{"VXI0::24::INSTR", 3, 0, 24, 324, ""},
                     {"VXI0::32::INSTR", 4, 0, 32, 579, ""}});
}

TEST(Startup, DemoDeclinedEndsWithMinusOneBeforeTheMainPanelIsShown) {
  UseNoSupportedStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        op::OnPopup([] { EXPECT_FALSE(op::PanelShown(mainPanel)); });
        op::ExpectConfirm(DEMO_TITLE, DEMO_QUESTION, false);
        int rc = StartProgram();
        op::VerifyPopups();
        EXPECT_FALSE(op::PanelShown(mainPanel));
        EXPECT_TRUE(vxmrec::Log().empty());
        return rc;
      },
      255);

  // A search that fails in VISA asks the same question.
  UseStation("empty", {});
  EXPECT_SCENARIO_EXIT(
      [] {
        op::ExpectConfirm(DEMO_TITLE, DEMO_QUESTION, false);
        int rc = StartProgram();
        op::VerifyPopups();
        return rc;
      },
      255);
}

TEST(Startup, DemoAcceptedRunsWithoutSessionOrInitialConfiguration) {
  UseNoSupportedStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        op::ExpectConfirm(DEMO_TITLE, DEMO_QUESTION, true);
        // Events are also processed while the question is asked: wait for the main panel.
        QueueUntil([] {
          if (!op::PanelShown(mainPanel)) return false;
          EXPECT_FALSE(op::PanelShown(selectPanel));
          op::Click(mainPanel, mp::Close);
          return true;
        });
        int rc = StartProgram();
        op::VerifyPopups();
        EXPECT_EQ(vi, 0u);
        EXPECT_TRUE(vxmrec::Log().empty()) << "no driver call without a session";
        return rc;
      },
      0);
}

TEST(Startup, OneInstrumentIsOpenedAtOnceAndClosedAtExit) {
  UseOneInstrumentStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        QueueSteps({
            [] {  // the one pass of the wait
              EXPECT_FALSE(op::PanelShown(selectPanel));
              EXPECT_EQ(vxmrec::Log(), std::vector<std::string>{"vxm_init(1,1)"});
            },
            [] {
              EXPECT_TRUE(Called("vxm_configure")) << "the wait ends after one pass";
              EXPECT_EQ(op::PanelTitle(mainPanel), "Мультиметр VK-9");
              op::Click(mainPanel, mp::Close);
            },
        });
        int rc = StartProgram();
        EXPECT_EQ(vxmrec::Script().initDescriptor, "VXI0::24::INSTR");
        EXPECT_EQ(vxmrec::Names().back(), "vxm_close");
        EXPECT_EQ(Count("vxm_close"), 1);
        return rc;
      },
      0);
}

TEST(Startup, SeveralInstrumentsWaitForSIAndClosingItLeavesNoSession) {
  UseTwoInstrumentStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        QueueSteps({
            [] {
              EXPECT_TRUE(op::PanelShown(selectPanel));
              EXPECT_EQ(op::ListItemCount(selectPanel, si::LIST), 2);
            },
            [] {
              EXPECT_TRUE(op::PanelShown(selectPanel)) << "still waiting";
              op::Click(selectPanel, si::CLOSE);
            },
            [] {
              EXPECT_TRUE(op::PanelShown(mainPanel));
              op::Click(mainPanel, mp::Close);
            },
        });
        int rc = StartProgram();
        EXPECT_EQ(vi, 0u);
        EXPECT_TRUE(vxmrec::Log().empty()) << "no session, no initial configuration";
        return rc;
      },
      0);
}

TEST(Startup, ASessionOpenedInTheListStillWaitsUntilSIIsHidden) {
  UseTwoInstrumentStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        QueueSteps({
            [] { op::DoubleClickListItem(selectPanel, si::LIST, 0); },
            [] {
              EXPECT_TRUE(op::PanelShown(selectPanel));
              EXPECT_EQ(vxmrec::Log(), std::vector<std::string>{"vxm_init(1,1)"})
                  << "no initial configuration while SI is shown";
              op::Click(selectPanel, si::CLOSE);
            },
            [] {
              EXPECT_TRUE(Called("vxm_configure"));
              op::Click(mainPanel, mp::Close);
            },
        });
        int rc = StartProgram();
        EXPECT_EQ(vxmrec::Script().initDescriptor, "VXI0::24::INSTR");
        EXPECT_EQ(vxmrec::Names().back(), "vxm_close");
        return rc;
      },
      0);
}

TEST(Startup, ExitRequestedWhileSIIsShownTakesEffectAfterTheChoice) {
  UseTwoInstrumentStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        QueueSteps({
            [] { op::Click(mainPanel, mp::Close); },
            [] {
              EXPECT_TRUE(op::PanelShown(selectPanel)) << "the wait does not look at the flag";
              EXPECT_TRUE(vxmrec::Log().empty());
              op::SetListCheck(selectPanel, si::LIST, 0, false);
              op::SetListCheck(selectPanel, si::LIST, 1, true);
              op::Click(selectPanel, si::OK);
            },
            [] { EXPECT_EQ(op::PanelTitle(mainPanel), "Мультиметр HP E1412A"); },
        });
        int rc = StartProgram();
        EXPECT_EQ(vxmrec::Script().initDescriptor, "VXI0::32::INSTR");
        EXPECT_TRUE(Called("vxm_configure")) << "the initial configuration is still made";
        EXPECT_FALSE(Called("vxm_read_Q"));
        EXPECT_EQ(vxmrec::Names().back(), "vxm_close");
        return rc;
      },
      0);
}

TEST(Startup, ExitDuringACyclicRunTakesAtMostOneFurtherReading) {
  UseOneInstrumentStation();
  EXPECT_SCENARIO_EXIT(
      [] {
        static long readsAtExit = 0;
        QueueSteps({
            [] {},
            [] {
              op::ChooseMenuItem(menuBar, menu::CYCLE);
              op::Toggle(mainPanel, mp::START);
              QueueUntil([] {
                if (Count("vxm_read_Q") < 3) return false;
                readsAtExit = Count("vxm_read_Q");
                op::Click(mainPanel, mp::Close);
                return true;
              });
            },
        });
        int rc = StartProgram();
        EXPECT_GE(readsAtExit, 3);
        EXPECT_LE(Count("vxm_read_Q"), readsAtExit + 1);
        EXPECT_EQ(vxmrec::Names().back(), "vxm_close");
        return rc;
      },
      0);
}

}  // namespace
