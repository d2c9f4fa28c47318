// Where the keyboard goes. A window manager gives the focus to another window when the
// focused one goes away; without one, X gives it to the root window, where no key reaches
// the panels. So the toolkit hands it back itself: to the window that had it before, else
// the panel active last, else the panel with the menu bar. A click on a menu bar leaves the
// focus, and its mark, on the control that has it. And Return that no control of a dialog
// panel takes presses the dialog's default button.
#include "ui/qt/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "ui/qt/registry.h"

namespace tk {
namespace {

// Windows that come and go as panels and popups; menus, drop-down lists and tips hand the
// focus back by themselves.
bool Counts(const QWidget *w) {
  const Qt::WindowType type = w->windowType();
  return w->isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

Panel *PanelOf(const QObject *window) {
  for (auto &[handle, p] : state.panels)
    if (p->window == window) return p;
  return nullptr;
}

class Keeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *o, QEvent *e) override {
    switch (e->type()) {
      case QEvent::WindowActivate:
        if (o->isWidgetType() && Counts(static_cast<QWidget *>(o))) Remember(static_cast<QWidget *>(o));
        break;
      case QEvent::Hide:
        if (o->isWidgetType() && Counts(static_cast<QWidget *>(o))) HandBack(static_cast<QWidget *>(o));
        break;
      case QEvent::MouseButtonPress:
        if (o->isWindowType()) KeepFocusOffMenuBar(static_cast<QWindow *>(o), static_cast<QMouseEvent *>(e));
        break;
      case QEvent::KeyPress:
        return PressDefault(o, static_cast<QKeyEvent *>(e));
      default:
        break;
    }
    return false;
  }

 private:
  static void Remember(QWidget *w) {
    std::vector<QPointer<QWidget>> &order = state.focusOrder;
    std::erase_if(order, [w](const QPointer<QWidget> &p) { return !p || p == w; });
    order.emplace_back(w);
  }

  // The window that goes had the focus when it was the last to take it.
  static void HandBack(QWidget *gone) {
    std::vector<QPointer<QWidget>> &order = state.focusOrder;
    std::erase_if(order, [](const QPointer<QWidget> &p) { return !p; });
    const bool hadFocus = QApplication::activeWindow() == gone || (!order.empty() && order.back() == gone);
    std::erase(order, gone);
    if (!hadFocus) return;
    QWidget *next = nullptr;
    for (auto it = order.rbegin(); it != order.rend() && !next; ++it)
      if ((*it)->isVisible()) next = *it;
    if (!next) {
      Panel *last = FindPanel(state.lastActive);
      Panel *owner = Owner();
      if (last && last->window != gone && last->window->isVisible())
        next = last->window;
      else if (owner && owner->window != gone && owner->window->isVisible())
        next = owner->window;
    }
    if (next) next->activateWindow();
  }

  // Qt gives a click's focus to the first widget up from the one clicked that takes it on a
  // click, which for a menu bar is the panel's window itself: the control loses the focus
  // and the mark for as long as a run the menu started lasts. The window takes no focus
  // while the press is delivered, which follows this filter.
  static void KeepFocusOffMenuBar(QWindow *handle, QMouseEvent *m) {
    for (auto &[h, p] : state.panels) {
      QWidget *w = p->window;
      if (w->windowHandle() != handle || w->focusPolicy() == Qt::NoFocus) continue;
      QWidget *hit = w->childAt(m->position().toPoint());
      while (hit && !qobject_cast<QMenuBar *>(hit)) hit = hit->parentWidget();
      if (!hit) return;
      const Qt::FocusPolicy policy = w->focusPolicy();
      w->setFocusPolicy(Qt::NoFocus);
      QTimer::singleShot(0, w, [w, policy] { w->setFocusPolicy(policy); });
      return;
    }
  }

  // Return and Enter that reach a dialog panel's window itself no control took.
  static bool PressDefault(QObject *o, QKeyEvent *k) {
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (!enter || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || k->isAutoRepeat()) return false;
    Panel *p = PanelOf(o);
    if (!p || p->def->hasMenuBar) return false;
    QAbstractButton *b = ButtonOf(*p, p->def->defaultControl);
    if (!b || !b->isEnabled() || !b->isVisible()) return false;
    b->click();
    return true;
  }
};

}  // namespace

void KeepKeyboard() { qApp->installEventFilter(new Keeper(qApp)); }

}  // namespace tk
