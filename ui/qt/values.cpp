// The control value calls: values, texts, labels and list items, typed exactly as the
// definition says and refused otherwise; what they write is shown without running a callback.
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/qt/show.h"
#include "ui/qt/state.h"
#include "ui/toolkit.h"

using namespace tk;

namespace {

bool HasNumericValue(uir::Kind k) {
  const Holds holds = TraitsOf(k).holds;
  return holds == Holds::Number || holds == Holds::OnOff || holds == Holds::Item;
}

bool HasItems(uir::Kind k) { return TraitsOf(k).holds == Holds::Item; }

bool IsText(const Control &c) { return c.def->type == uir::Type::Text; }

int FindChecked(int panel, int control, Control **out) {
  if (!FindPanel(panel)) return UIE_NO_SUCH_PANEL;
  *out = FindControl(panel, control);
  return *out ? 0 : UIE_NO_SUCH_CONTROL;
}

int SetNumber(int panel, int control, uir::Type type, double v) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (c->def->type != type || !HasNumericValue(c->def->kind)) return UIE_WRONG_TYPE;
  const Holds holds = TraitsOf(c->def->kind).holds;
  if (holds == Holds::Item) {
    int found = -1;
    for (int i = 0; i < int(c->items.size()) && found < 0; ++i)
      if (c->items[i].value == v) found = i;
    if (found < 0) return UIE_NO_SUCH_ITEM;
    c->shown = found;
    c->value = v;
  } else if (holds == Holds::OnOff) {
    c->value = v != 0 ? 1 : 0;
  } else {
    if (c->def->limited && !(v >= c->def->minimum && v <= c->def->maximum)) return UIE_BAD_ARGUMENT;
    c->value = v;
  }
  ShowControl(*c);
  return 0;
}

template <typename T>
int GetNumber(int panel, int control, uir::Type type, T *out) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (!out) return UIE_BAD_ARGUMENT;
  if (c->def->type != type || !HasNumericValue(c->def->kind)) return UIE_WRONG_TYPE;
  if (HasItems(c->def->kind) && c->shown < 0) return UIE_NO_SUCH_ITEM;
  *out = static_cast<T>(c->value);
  return 0;
}

int InsertItem(int panel, int control, int index, const char *label, uir::Type type, double v) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (!HasItems(c->def->kind)) return UIE_NO_SUCH_CONTROL;
  if (c->def->type != type) return UIE_WRONG_TYPE;
  if (!label) return UIE_BAD_ARGUMENT;
  const int count = int(c->items.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_BAD_ARGUMENT;
  c->items.insert(c->items.begin() + index, Item{label, v, false});
  // The first item becomes the shown one; an insertion before it keeps it shown.
  if (c->shown < 0)
    c->shown = 0;
  else if (index <= c->shown)
    ++c->shown;
  c->value = c->items[c->shown].value;
  ShowControl(*c);
  return 0;
}

}  // namespace

int SetCtrlVal(int panel, int control, int32_t value) { return SetNumber(panel, control, uir::Type::Int32, value); }
int SetCtrlVal(int panel, int control, uint32_t value) { return SetNumber(panel, control, uir::Type::UInt32, value); }
int SetCtrlVal(int panel, int control, int16_t value) { return SetNumber(panel, control, uir::Type::Int16, value); }
int SetCtrlVal(int panel, int control, uint16_t value) { return SetNumber(panel, control, uir::Type::UInt16, value); }
int SetCtrlVal(int panel, int control, double value) { return SetNumber(panel, control, uir::Type::Float64, value); }

int SetCtrlVal(int panel, int control, const char *text) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (!IsText(*c)) return UIE_WRONG_TYPE;
  if (!text) return UIE_BAD_ARGUMENT;
  if (int(std::strlen(text)) > c->def->maxLength) return UIE_TOO_LONG;
  if (c->text == text) return 0;
  c->text = text;
  ShowControl(*c);
  return 0;
}

int GetCtrlVal(int panel, int control, int32_t *value) { return GetNumber(panel, control, uir::Type::Int32, value); }
int GetCtrlVal(int panel, int control, uint32_t *value) { return GetNumber(panel, control, uir::Type::UInt32, value); }
int GetCtrlVal(int panel, int control, int16_t *value) { return GetNumber(panel, control, uir::Type::Int16, value); }
int GetCtrlVal(int panel, int control, uint16_t *value) { return GetNumber(panel, control, uir::Type::UInt16, value); }
int GetCtrlVal(int panel, int control, double *value) { return GetNumber(panel, control, uir::Type::Float64, value); }

int GetCtrlVal(int panel, int control, char *text) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (!IsText(*c)) return UIE_WRONG_TYPE;
  if (!text) return UIE_BAD_ARGUMENT;
  std::memcpy(text, c->text.c_str(), c->text.size() + 1);
  return 0;
}

int SetCtrlAttribute(int panel, int control, int attribute, const char *text) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (attribute != ATTR_LABEL_TEXT || !text) return UIE_BAD_ARGUMENT;
  if (c->labelText == text) return 0;
  c->labelText = text;
  if (c->def->kind == uir::Kind::Command)
    static_cast<QPushButton *>(c->widget)->setText(DisplayText(c->labelText));
  else if (c->label)
    c->label->setText(FromCp1251(c->labelText));
  // Under the busy cursor a long call follows: a label written now ("wait") is shown during it.
  if (state.cursor == CURSOR_BUSY) ProcessDrawEvents();
  return 0;
}

int ClearListCtrl(int panel, int control) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (!HasItems(c->def->kind)) return UIE_NO_SUCH_CONTROL;
  if (c->items.empty()) return 0;
  c->items.clear();
  c->shown = -1;
  ShowControl(*c);
  return 0;
}

int InsertListItem(int panel, int control, int index, const char *label, int32_t value) {
  return InsertItem(panel, control, index, label, uir::Type::Int32, value);
}
int InsertListItem(int panel, int control, int index, const char *label, uint16_t value) {
  return InsertItem(panel, control, index, label, uir::Type::UInt16, value);
}
int InsertListItem(int panel, int control, int index, const char *label, double value) {
  return InsertItem(panel, control, index, label, uir::Type::Float64, value);
}

int CheckListItem(int panel, int control, int index, int checked) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (c->def->kind != uir::Kind::List) return UIE_NO_SUCH_CONTROL;
  if (index < 0 || index >= int(c->items.size())) return UIE_NO_SUCH_ITEM;
  c->items[index].checked = checked != 0;
  ShowControl(*c);
  return 0;
}

int IsListItemChecked(int panel, int control, int index, int *checked) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (c->def->kind != uir::Kind::List) return UIE_NO_SUCH_CONTROL;
  if (!checked) return UIE_BAD_ARGUMENT;
  if (index < 0 || index >= int(c->items.size())) return UIE_NO_SUCH_ITEM;
  *checked = c->items[index].checked ? 1 : 0;
  return 0;
}

int GetNumListItems(int panel, int control, int *count) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (!HasItems(c->def->kind)) return UIE_NO_SUCH_CONTROL;
  if (!count) return UIE_BAD_ARGUMENT;
  *count = int(c->items.size());
  return 0;
}
