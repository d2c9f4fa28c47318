// The selection list of panel SI and the driver session on the chosen instrument.
#include <cstdio>

#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "platform/vxm/vxm.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

InstrInfo *curInstr = nullptr;
char initMsg[256];
int32_t listRecord[INSTR_TABLE_SIZE];

namespace {

// A line of the list: an instrument's numbers, one for each word of the list's heading. The
// list lines them up under the heading's words itself, so these widths do not place the
// columns on screen: they keep the numbers apart, and give the line the width that the
// list's horizontal scroll bar scrolls over (wider than the list once its vertical bar shows).
constexpr const char *LIST_LINE_FORMAT = "%4i%11i%10i%10i%8X";
constexpr const char *OPERATOR_TITLE = "Сообщение оператору";
constexpr const char *CHOOSE_TEXT = "Выберите  инструмент!";
constexpr const char *NO_SESSION_TEXT = "Не открыт сеанс работы с инструментом!!!";

// The first checked item of the list, or -1 when none is.
int FirstCheckedItem(int count) {
  for (int p = 0; p < count; ++p) {
    int checked = 0;
    IsListItemChecked(selectPanel, si::LIST, p, &checked);
    if (checked != 0) return p;
  }
  return -1;
}

// The record of the checked item, found by the record index the item holds.
InstrInfo *ChosenRecord() {
  int count = 0;
  if (GetNumListItems(selectPanel, si::LIST, &count) < 0 || count > INSTR_TABLE_SIZE) count = 0;
  int p = FirstCheckedItem(count);
  if (p < 0) return nullptr;
  InstrInfo *record = &instrList[listRecord[p]];
  return IsSupportedModel(record->modelCode) ? record : nullptr;
}

// A reset that failed at initialisation leaves the instrument unusable, like an error.
bool InitFailed(ViStatus status) { return status < 0 || status == VXM_WARN_RESET_FAILED; }

void ShowIdentity(const InstrInfo &record) {
  SetCtrlVal(mainPanel, mp::I, record.intfNum);
  SetCtrlVal(mainPanel, mp::K, record.mainframeLA);
  SetCtrlVal(mainPanel, mp::S, record.slot);
  if (record.slot != 0) SetCtrlVal(mainPanel, mp::LED, int32_t{1});
  SetPanelAttribute(mainPanel, ATTR_TITLE, TitleMsg);
  SetCtrlVal(mainPanel, mp::INSTRNAME, TitleMsg);
}

}  // namespace

int32_t SetListInstrs(void) {
  ClearListCtrl(selectPanel, si::LIST);
  int32_t count = 0;
  for (int32_t i = 0; i < INSTR_TABLE_SIZE; ++i) {
    const InstrInfo &record = instrList[i];
    if (record.logicalAddr == 0 || !IsSupportedModel(record.modelCode)) continue;
    char line[64];
    std::snprintf(line, sizeof line, LIST_LINE_FORMAT, record.intfNum, record.mainframeLA,
                  record.slot, record.logicalAddr, unsigned{record.modelCode});
    InsertListItem(selectPanel, si::LIST, -1, line, i);
    listRecord[count++] = i;
  }
  if (count != 0) CheckListItem(selectPanel, si::LIST, 0, 1);
  return count;
}

int32_t SetCurInstr(void) {
  InstrInfo *record = ChosenRecord();
  if (record == nullptr) {
    MessagePopup(OPERATOR_TITLE, CHOOSE_TEXT);
    return -1;
  }
  curInstr = record;

  // Every choice opens a fresh session, so the old one goes first.
  if (vi != 0) {
    vxm_close(vi);
    vi = 0;
  }
  std::snprintf(TitleMsg, sizeof TitleMsg, "%s", InstrumentTitle(record->modelCode));

  ViStatus initStatus = vxm_init(record->rsrcName, 1, 1, &vi);
  if (initStatus != VI_SUCCESS) {
    if (vi == 0) {
      MessagePopup(TitleMsg, NO_SESSION_TEXT);
      return -1;
    }
    vxm_error_message(vi, initStatus, initMsg);
    initMsg[sizeof initMsg - 1] = '\0';
    MessagePopup(TitleMsg, initMsg);
    if (InitFailed(initStatus)) {
      SetCtrlVal(mainPanel, mp::LED, int32_t{0});
      vi = 0;
      return -1;
    }
  }

  record->session = vi;
  ShowIdentity(*record);
  return 0;
}
