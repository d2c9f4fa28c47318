// The operator on the real widgets: actions through the widgets' own input paths, what
// the screen shows, and the answerer of popups (each checked against what the test expects).
#include "tests/support/operator.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>

#include "ui/qt/cp1251.h"
#include "ui/qt/popups.h"
#include "ui/qt/registry.h"
#include "ui/qt/show.h"
#include "ui/qt/widgets.h"
#include "ui/toolkit.h"

namespace op {
namespace {

enum class Kind { Message, Confirm, File };

struct Expected {
  Kind kind;
  std::string title;  // Windows-1251
  std::string text;   // Windows-1251; file dialogs: unused
  bool yes;
  std::string path;   // file dialogs: the answer, empty to cancel
};

std::deque<Expected> expected;       // popups still to come, in order
std::function<void()> popupHook;     // run on each popup before it is answered
int popupsShown = 0;                 // since the last VerifyPopups

const char *KindName(Kind k) {
  switch (k) {
    case Kind::Message: return "message";
    case Kind::Confirm: return "question";
    case Kind::File: return "file dialog";
  }
  return "?";
}

std::string Utf8(const std::string &cp1251) { return tk::FromCp1251(cp1251).toStdString(); }

tk::Control *Need(int panel, int control) {
  tk::FlushPending();  // the widgets as the next drawing shows them
  tk::Control *c = tk::FindControl(panel, control);
  if (!c) ADD_FAILURE() << "no control " << control << " on panel " << panel;
  return c;
}

void Run(When when, std::function<void()> fn) {
  auto act = [fn = std::move(fn)] {
    tk::FlushPending();  // the operator acts on what the screen shows
    fn();
  };
  if (when == When::Now)
    act();
  else
    Queue(std::move(act));
}

template <typename W>
W *WidgetOf(int panel, int control, const char *what) {
  tk::Control *c = Need(panel, control);
  if (!c) return nullptr;
  W *w = dynamic_cast<W *>(c->widget);
  if (!w || !c->def->operable) ADD_FAILURE() << c->def->name << " is not an operable " << what;
  return c->def->operable ? w : nullptr;
}

// Closes a popup the test did not expect, the safe way.
void Dismiss(QDialog *d) {
  if (auto *box = qobject_cast<QMessageBox *>(d)) {
    if (QAbstractButton *no = box->button(QMessageBox::No)) return no->click();
    if (QAbstractButton *ok = box->button(QMessageBox::Ok)) return ok->click();
  }
  d->reject();
}

void Answer(QPointer<QDialog> d) {
  if (!d || !d->isVisible()) return;
  ++popupsShown;
  if (popupHook) popupHook();
  if (!d) return;
  const QString name = d->objectName();
  Kind kind = name == tk::kMessagePopup   ? Kind::Message
              : name == tk::kConfirmPopup ? Kind::Confirm
                                          : Kind::File;
  const bool ours = name == tk::kMessagePopup || name == tk::kConfirmPopup || name == tk::kFilePopup;
  const std::string title = tk::ToCp1251(d->windowTitle());
  auto *box = qobject_cast<QMessageBox *>(d.data());
  const std::string text = box ? tk::ToCp1251(box->text()) : std::string();
  const std::string shown = std::string(ours ? KindName(kind) : "dialog") + " \"" + Utf8(title) +
                            "\"" + (box ? ": \"" + Utf8(text) + "\"" : std::string());
  if (!ours || expected.empty()) {
    ADD_FAILURE() << "unexpected popup: " << shown;
    return Dismiss(d);
  }
  Expected e = expected.front();
  expected.pop_front();
  if (e.kind != kind || e.title != title || (kind != Kind::File && e.text != text)) {
    ADD_FAILURE() << "expected " << KindName(e.kind) << " \"" << Utf8(e.title) << "\""
                  << (e.kind != Kind::File ? ": \"" + Utf8(e.text) + "\"" : std::string())
                  << ", but the popup is " << shown;
    return Dismiss(d);
  }
  switch (kind) {
    case Kind::Message:
      box->button(QMessageBox::Ok)->click();
      break;
    case Kind::Confirm:
      box->button(e.yes ? QMessageBox::Yes : QMessageBox::No)->click();
      break;
    case Kind::File: {
      auto *dialog = static_cast<QFileDialog *>(d.data());
      if (e.path.empty()) return dialog->reject();
      dialog->selectFile(QFile::decodeName(e.path.c_str()));
      static_cast<QDialog *>(dialog)->accept();  // its own checks, as the Open/Save button
      if (d && d->isVisible()) {
        ADD_FAILURE() << "the file dialog \"" << Utf8(title) << "\" did not take " << e.path;
        d->reject();
      }
      break;
    }
  }
}

// Answers each modal dialog once its own modal loop runs.
class Answerer : public QObject {
 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Show)
      if (auto *d = qobject_cast<QDialog *>(o); d && d->isModal() && d->isWindow()) {
        QPointer<QDialog> guarded(d);
        QTimer::singleShot(0, d, [guarded] { Answer(guarded); });
      }
    return false;
  }
};

QKeySequence KeysOf(const char *keySequence) { return QKeySequence(tk::FromCp1251(keySequence)); }

}  // namespace

void AnswerPopups() {
  static Answerer *answerer = nullptr;
  if (answerer) return;
  answerer = new Answerer;
  qApp->installEventFilter(answerer);
}

void Queue(std::function<void()> fn) {
  QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

void PickRingItem(int panel, int control, int itemIndex, When when) {
  Run(when, [=] {
    if (auto *box = WidgetOf<QComboBox>(panel, control, "ring")) {
      if (itemIndex < 0 || itemIndex >= box->count())
        ADD_FAILURE() << "ring " << control << " has no item " << itemIndex;
      else
        box->setCurrentIndex(itemIndex);
    }
  });
}

void Click(int panel, int control, When when) {
  Run(when, [=] {
    tk::Control *c = Need(panel, control);
    if (!c) return;
    if (c->def->kind != uir::Kind::Command)
      ADD_FAILURE() << c->def->name << " is not a command button";
    else
      static_cast<QPushButton *>(c->widget)->click();
  });
}

void Toggle(int panel, int control, When when) {
  Run(when, [=] {
    tk::Control *c = Need(panel, control);
    if (!c) return;
    if (c->def->kind == uir::Kind::Toggle)
      static_cast<QPushButton *>(c->widget)->click();
    else if (c->def->kind == uir::Kind::Switch)
      static_cast<tk::Switch *>(c->widget)->operate();
    else
      ADD_FAILURE() << c->def->name << " is neither a toggle button nor a switch";
  });
}

void SetListCheck(int panel, int control, int index, bool checked, When when) {
  Run(when, [=] {
    auto *list = WidgetOf<QListWidget>(panel, control, "list");
    if (!list) return;
    if (QListWidgetItem *it = list->item(index))
      it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    else
      ADD_FAILURE() << "list " << control << " has no item " << index;
  });
}

void DoubleClickListItem(int panel, int control, int index, When when) {
  Run(when, [=] {
    auto *list = WidgetOf<QListWidget>(panel, control, "list");
    if (!list) return;
    if (QListWidgetItem *it = list->item(index)) {
      list->setCurrentItem(it);
      emit list->itemDoubleClicked(it);
    } else {
      ADD_FAILURE() << "list " << control << " has no item " << index;
    }
  });
}

void PressEnterInList(int panel, int control, When when) {
  Run(when, [=] {
    auto *list = WidgetOf<QListWidget>(panel, control, "list");
    if (!list) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
  });
}

void ChooseMenuItem(int menuBar, int menuItem, When when) {
  Run(when, [=] {
    tk::MenuBar *mb = tk::FindMenuBar(menuBar);
    if (!mb) return (void)(ADD_FAILURE() << "no menu bar " << menuBar);
    auto it = mb->actions.find(menuItem);
    if (it == mb->actions.end() || it->second->menu() || it->second->isSeparator())
      return (void)(ADD_FAILURE() << "menu item " << menuItem << " cannot be chosen");
    it->second->trigger();
  });
}

void PressKey(int panel, const char *keySequence, When when) {
  const QKeySequence keys = KeysOf(keySequence);
  const std::string name = keySequence;
  Run(when, [=] {
    tk::Panel *p = tk::FindPanel(panel);
    if (!p) return (void)(ADD_FAILURE() << "no panel " << panel);
    if (p->menuBar)
      for (auto &[id, action] : p->menuBar->actions)
        if (!action->menu() && action->shortcut() == keys) return action->trigger();
    for (tk::Control &c : p->controls) {
      auto *b = dynamic_cast<QPushButton *>(c.widget);
      if (b && (b->shortcut() == keys || QKeySequence::mnemonic(b->text()) == keys)) {
        QShortcutEvent shortcut(keys, 0);
        QCoreApplication::sendEvent(b, &shortcut);
        return;
      }
    }
    ADD_FAILURE() << "no key " << Utf8(name) << " on panel " << p->def->name;
  });
}

std::string ShownText(int panel, int control) {
  tk::Control *c = Need(panel, control);
  if (!c) return {};
  QWidget *w = c->widget;
  if (auto *f = dynamic_cast<tk::Field *>(w)) return tk::ToCp1251(f->text());
  if (auto *l = qobject_cast<QLabel *>(w)) return tk::ToCp1251(l->text());
  if (auto *box = qobject_cast<QComboBox *>(w)) return tk::ToCp1251(box->currentText());
  if (auto *b = qobject_cast<QPushButton *>(w)) {
    QString t = b->text();
    t.replace(QLatin1String("&&"), QLatin1String("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1String("\x01"), QLatin1String("&"));
    return tk::ToCp1251(t);
  }
  if (auto *list = qobject_cast<QListWidget *>(w))
    return list->currentItem() ? tk::ToCp1251(list->currentItem()->text()) : std::string();
  if (auto *sw = dynamic_cast<tk::Switch *>(w)) return tk::ToCp1251(sw->isOn() ? sw->onText : sw->offText);
  return c->label ? tk::ToCp1251(c->label->text()) : std::string();
}

std::string ShownListItem(int panel, int control, int index) {
  tk::Control *c = Need(panel, control);
  if (!c) return {};
  if (auto *list = qobject_cast<QListWidget *>(c->widget))
    if (QListWidgetItem *it = list->item(index)) return tk::ToCp1251(it->text());
  if (auto *box = qobject_cast<QComboBox *>(c->widget))
    if (index >= 0 && index < box->count()) return tk::ToCp1251(box->itemText(index));
  ADD_FAILURE() << c->def->name << " shows no item " << index;
  return {};
}

std::string PanelTitle(int panel) {
  tk::FlushPending();
  tk::Panel *p = tk::FindPanel(panel);
  if (!p) return (void)(ADD_FAILURE() << "no panel " << panel), std::string();
  return tk::ToCp1251(p->window->windowTitle());
}

bool PanelShown(int panel) {
  tk::FlushPending();
  tk::Panel *p = tk::FindPanel(panel);
  return p && p->window->isVisible();
}

bool MenuItemChecked(int menuBar, int menuItem) {
  tk::FlushPending();
  tk::MenuBar *mb = tk::FindMenuBar(menuBar);
  if (!mb || !mb->actions.count(menuItem)) {
    ADD_FAILURE() << "no menu item " << menuItem << " in menu bar " << menuBar;
    return false;
  }
  return mb->actions[menuItem]->isChecked();
}

int ListItemCount(int panel, int control) {
  tk::Control *c = Need(panel, control);
  if (!c) return 0;
  if (auto *list = qobject_cast<QListWidget *>(c->widget)) return list->count();
  if (auto *box = qobject_cast<QComboBox *>(c->widget)) return box->count();
  return int(c->items.size());
}

int CursorShape() {
  const auto busy = [](const QCursor &c) { return c.shape() == Qt::WaitCursor || c.shape() == Qt::BusyCursor; };
  // The application's cursor over every window, else a window's own.
  if (const QCursor *over = QApplication::overrideCursor()) return busy(*over) ? CURSOR_BUSY : CURSOR_RESTORE;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->testAttribute(Qt::WA_SetCursor) && busy(w->cursor())) return CURSOR_BUSY;
  return CURSOR_RESTORE;
}

void ExpectMessage(const std::string &title, const std::string &text) {
  expected.push_back({Kind::Message, title, text, false, {}});
}

void ExpectConfirm(const std::string &title, const std::string &text, bool yes) {
  expected.push_back({Kind::Confirm, title, text, yes, {}});
}

void ExpectFileDialog(const std::string &title, const std::string &path) {
  expected.push_back({Kind::File, title, {}, false, path});
}

void OnPopup(std::function<void()> hook) { popupHook = std::move(hook); }

void VerifyPopups() {
  for (const Expected &e : expected)
    ADD_FAILURE() << "expected " << KindName(e.kind) << " \"" << Utf8(e.title) << "\""
                  << (e.kind != Kind::File ? ": \"" + Utf8(e.text) + "\"" : std::string())
                  << " did not appear";
  expected.clear();
  popupHook = nullptr;
  popupsShown = 0;
}

int PopupsShown() { return popupsShown; }

}  // namespace op
