// Control values, texts, labels and list items: typed exactly as the definition says, and
// shown without running a callback; writing what is already shown draws nothing.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"
#include "ui/toolkit.h"

namespace tk {
namespace {

std::set<Control *> pending;  // rings and lists whose widgets lag behind their items
// The item texts each ring's and list's widget holds, as the program wrote them: every
// reading redraws the range ring with the same items, and comparing them costs no Qt call.
std::map<const QWidget *, std::vector<std::string>> widgetItems;

// Whether the widget holds the control's items already; if not, they are taken as held.
bool HoldsItems(const Control &c) {
  std::vector<std::string> &held = widgetItems[c.widget];
  const bool same = held.size() == c.items.size() &&
                    std::equal(held.begin(), held.end(), c.items.begin(),
                               [](const std::string &h, const Item &it) { return h == it.text; });
  if (!same) {
    held.clear();
    for (const Item &it : c.items) held.push_back(it.text);
  }
  return same;
}

bool HasNumericValue(uir::Kind k) {
  return k != uir::Kind::String && k != uir::Kind::TextMsg && k != uir::Kind::Picture &&
         k != uir::Kind::Decoration;
}

bool HasItems(uir::Kind k) { return k == uir::Kind::Ring || k == uir::Kind::List; }

bool IsText(const Control &c) { return c.def->type == uir::Type::Text; }

// Scientific with six digits after the point and the shortest exponent: 1.250000E+0.
QString Scientific(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6E", v);
  char *e = std::strchr(buf, 'E');
  char *digits = e + 2;
  while (digits[0] == '0' && digits[1] != '\0') std::memmove(digits, digits + 1, std::strlen(digits));
  return QString::fromLatin1(buf);
}

void SetLabelText(QLabel *l, const std::string &text) {
  QString shown = FromCp1251(text);
  if (l->text() == shown) return;
  l->setText(shown);
  QSize hint = l->sizeHint();
  if (hint.width() > l->width()) l->resize(hint.width(), l->height());
}

void ShowToggle(Control &c, QPushButton *b) {
  const bool on = c.value != 0;
  QString shown = FromCp1251(on ? c.def->onText : c.def->offText);
  if (b->text() != shown) b->setText(shown);
  if (b->isChecked() != on) {
    QSignalBlocker block(b);
    b->setChecked(on);
  }
  QPalette pal = b->palette();
  QColor face = on && c.def->onColor != uir::NO_COLOR ? QColor(QRgb(0xFF000000u | c.def->onColor))
                                                      : b->parentWidget()->palette().color(QPalette::Button);
  if (pal.color(QPalette::Button) != face) {
    pal.setColor(QPalette::Button, face);
    b->setPalette(pal);
  }
}

void SyncRing(Control &c, QComboBox *box) {
  QSignalBlocker block(box);
  if (!HoldsItems(c)) {
    box->clear();
    for (const Item &it : c.items) box->addItem(FromCp1251(it.text));
  }
  if (box->currentIndex() != c.shown) box->setCurrentIndex(c.shown);
}

void SyncList(Control &c, QListWidget *list) {
  QSignalBlocker block(list);
  if (!HoldsItems(c)) {
    list->clear();
    for (const Item &it : c.items) {
      auto *row = new QListWidgetItem(FromCp1251(it.text));
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      row->setCheckState(Qt::Unchecked);
      list->addItem(row);
    }
  }
  for (int i = 0; i < list->count(); ++i) {
    const Qt::CheckState state = c.items[i].checked ? Qt::Checked : Qt::Unchecked;
    if (list->item(i)->checkState() != state) list->item(i)->setCheckState(state);
  }
  if (list->currentRow() != c.shown) list->setCurrentRow(c.shown);
}

}  // namespace

QString FormatNumber(const uir::Control &def, double value) {
  if (def.format == uir::Format::Scientific) return Scientific(value);
  return QString::number(static_cast<long long>(value));
}

void ShowControl(Control &c) {
  const uir::Control &d = *c.def;
  switch (d.kind) {
    case uir::Kind::Numeric:
      static_cast<Field *>(c.widget)->setText(FormatNumber(d, c.value));
      break;
    case uir::Kind::String:
      static_cast<Field *>(c.widget)->setText(FromCp1251(c.text));
      break;
    case uir::Kind::TextMsg:
      SetLabelText(static_cast<QLabel *>(c.widget), c.text);
      break;
    case uir::Kind::Ring:
      if (qobject_cast<QComboBox *>(c.widget)) {
        pending.insert(&c);
      } else {
        static_cast<Field *>(c.widget)->setText(c.shown >= 0 ? FromCp1251(c.items[c.shown].text)
                                                             : QString());
      }
      break;
    case uir::Kind::Switch:
      static_cast<Switch *>(c.widget)->setOn(c.value != 0);
      break;
    case uir::Kind::Toggle:
      ShowToggle(c, static_cast<QPushButton *>(c.widget));
      break;
    case uir::Kind::Led:
      static_cast<Lamp *>(c.widget)->setOn(c.value != 0);
      break;
    case uir::Kind::List:
      pending.insert(&c);
      break;
    case uir::Kind::Command:
    case uir::Kind::Picture:
    case uir::Kind::Decoration:
      break;
  }
}

void FlushPending() {
  for (Control *c : pending) {
    if (auto *box = qobject_cast<QComboBox *>(c->widget)) SyncRing(*c, box);
    if (auto *list = qobject_cast<QListWidget *>(c->widget)) SyncList(*c, list);
  }
  pending.clear();
}

void ForgetPending(Panel &p) {
  for (Control &c : p.controls) {
    pending.erase(&c);
    widgetItems.erase(c.widget);
  }
}

}  // namespace tk

using namespace tk;

namespace {

int FindChecked(int panel, int control, Control **out) {
  if (!FindPanel(panel)) return UIE_NO_SUCH_PANEL;
  *out = FindControl(panel, control);
  return *out ? 0 : UIE_NO_SUCH_CONTROL;
}

int SetNumber(int panel, int control, uir::Type type, double v) {
  Control *c;
  if (int err = FindChecked(panel, control, &c)) return err;
  if (c->def->type != type || !HasNumericValue(c->def->kind)) return UIE_WRONG_TYPE;
  const uir::Kind k = c->def->kind;
  if (HasItems(k)) {
    int found = -1;
    for (int i = 0; i < int(c->items.size()) && found < 0; ++i)
      if (c->items[i].value == v) found = i;
    if (found < 0) return UIE_NO_SUCH_ITEM;
    c->shown = found;
    c->value = v;
  } else if (k == uir::Kind::Switch || k == uir::Kind::Toggle || k == uir::Kind::Led) {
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
