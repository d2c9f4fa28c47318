// Measurement runs: the start toggle, the run commands of the menu and the start mode.
#include "app/shared/shared.h"
#include "platform/vxm/vxm.h"
#include "measurement/measurement.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

double Result = 0;

int mpStart(int, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int32_t on = 0;
  GetCtrlVal(mainPanel, mp::START, &on);
  if (on == 0) {
    Run = 0;
    SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(0));
    return 0;
  }

  if (vi != 0) {
    // Into a local first: a failed reading keeps the previous one.
    ViInt32 overloaded = 0;
    ViReal64 reading = Result;
    status = vxm_read_Q(vi, &overloaded, &reading);
    if (status < 0) return CheckErr();
    Result = reading;
  }
  SetCtrlVal(mainPanel, mp::RESULT, Result);
  Run = Cycle != 0 ? 1 : 0;
  GetDMMstate();
  // Looked at after the read-back: a stop handled inside it also turns the toggle off.
  if (Run == 0) SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(0));
  return 0;
}

void mnuStart(int, int, void *, int) {
  if (Run != 0) return;
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(1));
  Run = 1;
}

void mnuStop(int, int, void *, int) {
  if (Run == 0) return;
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(0));
  Run = 0;
}

namespace {

void ChooseStartMode(int32_t cycle) {
  Cycle = cycle;
  SetMenuBarAttribute(menuBar, menu::SINGLE, ATTR_CHECKED, cycle == 0 ? 1 : 0);
  SetMenuBarAttribute(menuBar, menu::CYCLE, ATTR_CHECKED, cycle);
}

}  // namespace

// A cyclic run goes on until its next reading sees the single mode.
void mnuSingleStart(int, int, void *, int) { ChooseStartMode(0); }

void mnuCycleStart(int, int, void *, int) { ChooseStartMode(1); }
