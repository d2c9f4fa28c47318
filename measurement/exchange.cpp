// The exchange of the settings with the instrument, the one report of driver failures,
// and the callbacks of the setting controls.
#include <cstring>

#include "app/shared/shared.h"
#include "platform/vxm/vxm.h"
#include "measurement/measurement.h"
#include "measurement/range_calls.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

int32_t status = 0;
char errMsg[256] = "";

int32_t CheckErr(void) {
  if (status >= 0) return status;
  vxm_error_message(vi, status, errMsg);
  errMsg[sizeof errMsg - 1] = '\0';  // a driver text without its NUL must not run past the buffer
  MessagePopup(TitleMsg, errMsg);
  Run = 0;
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(0));
  return status;
}

double NearestRange(const RangeTable &table, double reported) {
  for (int i = 1; i <= table.count - 2; ++i)
    if (table.values[i] * RANGE_TOLERANCE >= reported) return table.values[i];
  return table.values[table.count - 1];
}

int32_t SetDMMstate(void) {
  const RangeSetter setRange = RangeCallOf(Mode);
  if (FindFunction(Mode) != nullptr && setRange != nullptr && vi != 0) {
    status = vxm_configure(vi, Mode);
    if (CheckErr() < 0) return status;
    status = setRange(vi, Range == 0 ? 1 : 0, Range);
    if (CheckErr() < 0) return status;
  }
  if (vi != 0) {
    // Not reported: the read-back shows what the instrument took.
    vxm_inpImpAuto(vi, Autoimp);
    vxm_calZeroAuto(vi, Autozero);
  }
  return GetDMMstate();
}

int32_t GetDMMstate(void) {
  ViInt16 autoRange = 0;
  ViReal64 reported = 0;
  if (vi != 0) {
    // Into locals first: a failed query leaves the settings as they were.
    ViInt16 function = Mode;
    status = vxm_conf_Q(vi, &function, &autoRange, &reported);
    if (CheckErr() < 0) return status;
    Mode = function;
  }

  const FunctionInfo *f = FindFunction(Mode);
  if (f != nullptr) {
    // Without a session nothing was reported, so the range stays as it is.
    if (vi != 0) Range = autoRange != 0 ? 0 : NearestRange(f->table, reported);
  } else {
    if (vi != 0) {
      status = vxm_configure(vi, MODE_U);
      if (CheckErr() < 0) return status;
      status = vxm_voltDcRang(vi, 1, FORCED_VOLT_RANGE);
      if (CheckErr() < 0) return status;
    }
    Mode = MODE_U;
    Range = 0;
  }

  if (vi != 0) {
    // Their statuses are not reported; a failed query keeps the setting it would overwrite.
    ViInt16 value = Autozero;
    if (vxm_calZeroAuto_Q(vi, &value) >= 0) Autozero = value;
    value = Autoimp;
    if (vxm_inpImpAuto_Q(vi, &value) >= 0) Autoimp = value;
  }

  SetMPstate();
  ProcessSystemEvents();
  return 0;
}

int mpMeasMode(int, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  Run = 0;
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(0));
  uint16_t value = 0;
  GetCtrlVal(mainPanel, mp::MODE, &value);
  Mode = static_cast<int16_t>(value);
  const FunctionInfo *f = FindFunction(Mode);
  if (f == nullptr) {
    Range = RangeU;
    Mode = MODE_U;
  } else {
    Range = *f->remembered;
  }
  SetMPstate();
  SetDMMstate();
  return 0;
}

int mpRange(int, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  GetCtrlVal(mainPanel, mp::RANGE, &Range);
  const FunctionInfo *f = FindFunction(Mode);
  if (f != nullptr) *f->remembered = Range;
  SetMPstate();
  SetDMMstate();
  return 0;
}

namespace {

// Autozero and input impedance change alike: only their own setting is sent, then the
// configuration is read back, and the panel is redrawn even when the read-back failed.
void ChangeSwitch(int control, int16_t *setting, ViStatus (*send)(ViSession, ViInt16)) {
  uint16_t value = 0;
  GetCtrlVal(mainPanel, control, &value);
  *setting = static_cast<int16_t>(value);
  if (vi != 0) send(vi, *setting);
  GetDMMstate();
  SetMPstate();
}

}  // namespace

int mpAutoZero(int, int, int event, void *, int, int) {
  if (event == EVENT_VAL_CHANGED) ChangeSwitch(mp::AUTOZERO, &Autozero, vxm_calZeroAuto);
  return 0;
}

int mpAutoImp(int, int, int event, void *, int, int) {
  if (event == EVENT_VAL_CHANGED) ChangeSwitch(mp::AUTOIMP, &Autoimp, vxm_inpImpAuto);
  return 0;
}
