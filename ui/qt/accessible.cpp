// What screen readers and UI-automation tools see of the toolkit's own widgets: a name for
// every control, the reading of the fields as text, the state of the switch and the LED.
// Qt's own widgets (rings, buttons, lists, texts) are described by Qt once named.
#include "ui/qt/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"

namespace tk {
namespace {

// A read-only field: its shown text, with the text interface readers use to read it.
class FieldAccess : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit FieldAccess(Field *f) : QAccessibleWidget(f, QAccessible::StaticText) {}
  Field *field() const { return static_cast<Field *>(widget()); }

  void *interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Value ? field()->text().trimmed() : QAccessibleWidget::text(t);
  }

  // The text interface, over the shown text; there is no caret and no selection.
  QString text(int start, int end) const override { return field()->text().mid(start, end - start); }
  int characterCount() const override { return int(field()->text().size()); }
  void selection(int, int *start, int *end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint &) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int *start, int *end) const override {
    *start = *end = 0;
    return QString();
  }
};

// A two-state control drawn by the toolkit: the switch and the LED.
class StateAccess : public QAccessibleWidget {
 public:
  StateAccess(QWidget *w, QAccessible::Role role, bool (*on)(QWidget *), QString offText, QString onText)
      : QAccessibleWidget(w, role), on_(on), offText_(std::move(offText)), onText_(std::move(onText)) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = on_(widget());
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return on_(widget()) ? onText_ : offText_;
    return QAccessibleWidget::text(t);
  }

 private:
  bool (*on_)(QWidget *);
  QString offText_, onText_;
};

bool SwitchOn(QWidget *w) { return static_cast<Switch *>(w)->isOn(); }
bool LampOn(QWidget *w) { return static_cast<Lamp *>(w)->isOn(); }

QAccessibleInterface *Describe(const QString &, QObject *o) {
  if (auto *f = dynamic_cast<Field *>(o)) return new FieldAccess(f);
  if (auto *s = dynamic_cast<Switch *>(o))
    return new StateAccess(s, QAccessible::CheckBox, SwitchOn, s->offText, s->onText);
  if (auto *l = dynamic_cast<Lamp *>(o))
    return new StateAccess(l, QAccessible::Indicator, LampOn, QStringLiteral("Откл."),
                           QStringLiteral("Вкл."));
  if (auto *d = dynamic_cast<Decoration *>(o)) return new QAccessibleWidget(d, QAccessible::Border);
  return nullptr;
}

QString Joined(const QString &a, const QString &b) { return (a + QLatin1Char(' ') + b).simplified(); }

}  // namespace

void DescribeForAccessibility(Panel &p) {
  if (!state.describerInstalled) {
    QAccessible::installFactory(Describe);
    state.describerInstalled = true;
  }
  for (Control &c : p.controls) {
    const uir::Control &d = *c.def;
    // Buttons and text messages are named by the text they show.
    if (TraitsOf(d.kind).namesItself) continue;
    QString name;
    if (c.label) {
      c.label->setBuddy(c.widget);
      name = c.label->text();
    }
    for (int id : d.captions)
      if (Control *caption = FindControl(p.handle, id)) {
        auto *l = static_cast<QLabel *>(caption->widget);
        l->setBuddy(c.widget);
        name = Joined(name, l->text());
      }
    for (QLabel *side : {c.offLabel, c.onLabel})
      if (side) side->setBuddy(c.widget);
    c.widget->setAccessibleName(name.isEmpty() ? QString::fromLatin1(d.name) : name.simplified());
  }
}

}  // namespace tk
