// Test-only operator linked into a copy of the program, on a station whose only multimeter
// answers as the HP E1412A's manual documents: the program opens it without a popup, the
// lamp lights, a reading comes, and the operator exits. Any failed check ends with 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "platform/vxm/vxm.h"
#include "tests/app/script.h"
#include "tests/support/operator.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

using script::Check;

constexpr double SIGNAL = 1.234567;  // the simulator's DC volts input

enum class Step { AwaitSession, Read, Done };
Step step = Step::AwaitSession;

void CheckOpened() {
  Check(vi != 0, "the only multimeter is opened at once");
  Check(op::PanelTitle(mainPanel) == InstrumentTitle(579), "the main panel takes its title from the model code");
  int32_t lamp = 0;
  GetCtrlVal(mainPanel, mp::LED, &lamp);
  Check(lamp == 1, "the lamp lights");
  ViInt16 function = -1, autoRange = -1;
  ViReal64 range = -1;
  Check(vxm_conf_Q(vi, &function, &autoRange, &range) == VI_SUCCESS && function == VXM_FUNC_VDC && autoRange == 1,
        "the unit is in DC volts with auto range");
}

void CheckReading() {
  double shown = 0;
  GetCtrlVal(mainPanel, mp::RESULT, &shown);
  std::printf("reading: %s\n", op::ShownText(mainPanel, mp::RESULT).c_str());
  Check(std::fabs(shown - SIGNAL) < 1e-4, "a reading of the input is shown");
  Check(op::PopupsShown() == 0, "no popup appeared");
  op::Click(mainPanel, mp::Close);
}

void Tick() {
  switch (step) {
    case Step::AwaitSession:
      if (vi != 0 && op::PanelShown(mainPanel)) {
        CheckOpened();
        op::Toggle(mainPanel, mp::START);  // one reading: 10 power-line cycles twice, 0.4 s
        step = Step::Read;
      }
      break;
    case Step::Read:
      CheckReading();
      step = Step::Done;
      break;
    case Step::Done:
      break;
  }
}

void StartScript() {
  op::AnswerPopups();
  script::Start("manual unit operator", Tick);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartScript)
