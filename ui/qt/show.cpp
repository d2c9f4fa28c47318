// What the widgets show: values, texts and items go into the widgets as the program wrote
// them; writing what is already shown draws nothing.
#include "ui/qt/show.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"

namespace tk {
namespace {

// Whether the widget holds the control's items already; if not, they are taken as held.
bool HoldsItems(const Control &c) {
  std::vector<std::string> &held = state.widgetItems[c.widget];
  const bool same = held.size() == c.items.size() &&
                    std::equal(held.begin(), held.end(), c.items.begin(),
                               [](const std::string &h, const Item &it) { return h == it.text; });
  if (!same) {
    held.clear();
    for (const Item &it : c.items) held.push_back(it.text);
  }
  return same;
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
    const Qt::CheckState mark = c.items[i].checked ? Qt::Checked : Qt::Unchecked;
    if (list->item(i)->checkState() != mark) list->item(i)->setCheckState(mark);
  }
  if (list->currentRow() != c.shown) list->setCurrentRow(c.shown);
}

}  // namespace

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
        state.pending.insert(&c);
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
      state.pending.insert(&c);
      break;
    case uir::Kind::Command:
    case uir::Kind::Picture:
    case uir::Kind::Decoration:
      break;
  }
}

void FlushPending() {
  for (Control *c : state.pending) {
    if (auto *box = qobject_cast<QComboBox *>(c->widget)) SyncRing(*c, box);
    if (auto *list = qobject_cast<QListWidget *>(c->widget)) SyncList(*c, list);
  }
  state.pending.clear();
}

void ForgetPending(Panel &p) {
  for (Control &c : p.controls) {
    state.pending.erase(&c);
    state.widgetItems.erase(c.widget);
  }
}

}  // namespace tk
