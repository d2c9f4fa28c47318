// The measurement settings, the function and range tables, and their exchange with the
// main panel and the menu bar.
#include "app/shared/shared.h"
#include "measurement/measurement.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

int16_t Mode = MODE_U;
double Range = 0;
int16_t Autozero = 0;
int16_t Autoimp = 0;
double RangeU = 0;
double RangeI = 0;
double RangeRES = 0;
double RangeFRES = 0;
int32_t Cycle = 0;

const double RangesU[RANGES_U_COUNT] = {0, 0.1, 1, 10, 100, 400};
const char *const msgRangesU[RANGES_U_COUNT] = {"АВД", "100 мВ", "1 В", "10 В", "100 В", "400 В"};
const double RangesI[RANGES_I_COUNT] = {0, 0.01, 0.1, 1, 3};
const char *const msgRangesI[RANGES_I_COUNT] = {"АВД", "10 мА", "100 мА", "1 А", "3 А"};
const double RangesRES[RANGES_RES_COUNT] = {0, 100, 1000, 10000, 100000, 1000000, 10000000,
                                            100000000};
const char *const msgRangesRES[RANGES_RES_COUNT] = {"АВД",    "100 Ом", "1 кОм",  "10 кОм",
                                                    "100 кОм", "1 МОм", "10 МОм", "100 МОм"};
// 4-wire resistance has the very ranges of 2-wire resistance.
const double (&RangesFRES)[RANGES_RES_COUNT] = RangesRES;
const char *const (&msgRangesFRES)[RANGES_RES_COUNT] = msgRangesRES;

namespace {

const FunctionInfo functions[] = {
    {MODE_FRES, "Ом", {RangesFRES, msgRangesFRES, RANGES_RES_COUNT}, &RangeFRES},
    {MODE_RES, "Ом", {RangesRES, msgRangesRES, RANGES_RES_COUNT}, &RangeRES},
    {MODE_U, "В =", {RangesU, msgRangesU, RANGES_U_COUNT}, &RangeU},
    {MODE_I, "А =", {RangesI, msgRangesI, RANGES_I_COUNT}, &RangeI},
};

}  // namespace

const FunctionInfo *FindFunction(int16_t code) {
  for (const FunctionInfo &f : functions)
    if (f.code == code) return &f;
  return nullptr;
}

void SetMPstate(void) {
  const FunctionInfo *f = FindFunction(Mode);
  if (f == nullptr) {
    // A function the panel does not know (a loaded file's) becomes DC volts in auto range
    // before anything is drawn: the ring carries no item for it and would keep showing the
    // function before, which the next save would then store.
    Range = 0;
    Mode = MODE_U;
    f = FindFunction(MODE_U);
  }
  SetCtrlVal(mainPanel, mp::MODE, static_cast<uint16_t>(Mode));
  SetCtrlVal(mainPanel, mp::AUTOZERO, static_cast<uint16_t>(Autozero));
  SetCtrlVal(mainPanel, mp::AUTOIMP, static_cast<uint16_t>(Autoimp));
  if (Run == 0) SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(0));
  SetCtrlVal(mainPanel, mp::UNITS, f->units);

  ClearListCtrl(mainPanel, mp::RANGE);
  for (int i = 0; i < f->table.count; ++i)
    InsertListItem(mainPanel, mp::RANGE, -1, f->table.labels[i], f->table.values[i]);
  SetCtrlVal(mainPanel, mp::RANGE, Range);

  SetMenuBarAttribute(menuBar, menu::SINGLE, ATTR_CHECKED, Cycle == 0 ? 1 : 0);
  SetMenuBarAttribute(menuBar, menu::CYCLE, ATTR_CHECKED, Cycle);
}

void GetMPstate(void) {
  uint16_t value = 0;
  GetCtrlVal(mainPanel, mp::MODE, &value);
  Mode = static_cast<int16_t>(value);
  GetCtrlVal(mainPanel, mp::RANGE, &Range);
  GetCtrlVal(mainPanel, mp::AUTOZERO, &value);
  Autozero = static_cast<int16_t>(value);
  GetCtrlVal(mainPanel, mp::AUTOIMP, &value);
  Autoimp = static_cast<int16_t>(value);
  int checked = 0;
  GetMenuBarAttribute(menuBar, menu::CYCLE, ATTR_CHECKED, &checked);
  Cycle = checked;
}
