// What screen readers and UI-automation tools see of the panels: a name for every control,
// the reading of the fields as text, the state of the switch, the LED and START, a ring
// named by its caption with its item as its value, and the decorations, pictures and the
// focus mark left out. Every action a reader offers goes the way of the operator's click
// or key, so that the program's callback runs as for the operator.
#include "ui/qt/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <map>

#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"

namespace tk {
namespace {

// Names an operator understands for the controls that show no label of their own.
struct OwnName {
  const char *constant;  // the control's constant in the definition
  const char16_t *name;
};
constexpr OwnName kOwnNames[] = {
    {"RESULT", u"Результат измерения"},
    {"UNITS", u"Единицы"},
};

// The text interface over a text that has no caret and no selection.
class ShownText : public QAccessibleTextInterface {
 public:
  virtual QString shown() const = 0;
  QString text(int start, int end) const override { return shown().mid(start, end - start); }
  int characterCount() const override { return int(shown().size()); }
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

// Readers are told a field's new text at most this often: a cyclic run at reading time 0
// writes RESULT 30,000 times a second, far more than a reader can speak.
constexpr int kTellEveryMs = 500;

// A read-only field: its shown text, which readers read through the text interface and are
// told of when it changes.
class FieldAccess : public QAccessibleWidget, public ShownText {
 public:
  explicit FieldAccess(Field *f) : QAccessibleWidget(f, QAccessible::StaticText), told_(f->text()) {
    later_.setSingleShot(true);
    QObject::connect(&later_, &QTimer::timeout, [this] { tell(); });
  }
  using ShownText::text;
  QString shown() const override { return static_cast<Field *>(widget())->text(); }

  // A change is told at once when none was told for kTellEveryMs, else the text shown then is
  // told when that time is up, so a run of changes is heard as a few of its texts.
  void changed() {
    if (later_.isActive()) return;
    if (!sinceTold_.isValid() || sinceTold_.elapsed() >= kTellEveryMs) return tell();
    later_.start(int(kTellEveryMs - sinceTold_.elapsed()));
  }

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
    return t == QAccessible::Value ? shown().trimmed() : QAccessibleWidget::text(t);
  }

 private:
  void tell() {
    const QString now = shown();
    if (now == told_) return;
    QAccessibleTextUpdateEvent e(widget(), 0, told_, now);
    QAccessible::updateAccessibility(&e);
    told_ = now;
    sinceTold_.start();
  }

  QString told_;  // the text readers were told last
  QElapsedTimer sinceTold_;
  QTimer later_;
};

// The switch and the LED, drawn by the toolkit; the switch flips as by a click.
class StateAccess : public QAccessibleWidget {
 public:
  StateAccess(QWidget *w, bool (*on)(QWidget *), QString offText, QString onText, Switch *operable)
      : QAccessibleWidget(w, QAccessible::CheckBox),
        on_(on),
        offText_(std::move(offText)),
        onText_(std::move(onText)),
        switch_(operable) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = on_(widget());
    s.readOnly = !switch_;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return on_(widget()) ? onText_ : offText_;
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    return switch_ ? QStringList{toggleAction()} + QAccessibleWidget::actionNames() : QStringList{};
  }
  void doAction(const QString &action) override {
    if (!switch_) return;
    if (action != toggleAction()) return QAccessibleWidget::doAction(action);
    if (switch_->isEnabled()) switch_->operate();
  }

 private:
  bool (*on_)(QWidget *);
  QString offText_, onText_;
  Switch *switch_;  // nullptr: the LED, which the operator cannot change
};

bool SwitchOn(QWidget *w) { return static_cast<Switch *>(w)->isOn(); }
bool LampOn(QWidget *w) { return static_cast<Lamp *>(w)->isOn(); }

// A command button, or START: pressed or toggled as by a click.
class ButtonAccess : public QAccessibleWidget {
 public:
  explicit ButtonAccess(Button *b)
      : QAccessibleWidget(b, b->isCheckable() ? QAccessible::CheckBox : QAccessible::Button) {}
  Button *button() const { return static_cast<Button *>(widget()); }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = button()->isCheckable();
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    QString name = button()->accessibleName();
    if (name.isEmpty()) name = button()->text().remove(QLatin1Char('&'));
    return name;
  }
  QStringList actionNames() const override {
    const QStringList own = button()->isCheckable() ? QStringList{toggleAction(), pressAction()} : QStringList{pressAction()};
    return own + QAccessibleWidget::actionNames();
  }
  void doAction(const QString &action) override {
    if (action != pressAction() && action != toggleAction()) return QAccessibleWidget::doAction(action);
    if (button()->isEnabled()) button()->click();
  }
};

// Children made on demand for a widget whose items are no widgets of their own: each item's
// interface is registered once and given back with the widget's.
template <class Item, class Widget>
class Items {
 public:
  ~Items() {
    for (auto &[index, id] : made_) QAccessible::deleteAccessibleInterface(id);
  }
  QAccessibleInterface *at(Widget *w, int index, int count) const {
    if (index < 0 || index >= count) return nullptr;
    auto it = made_.find(index);
    if (it == made_.end()) it = made_.emplace(index, QAccessible::registerAccessibleInterface(new Item(w, index))).first;
    return QAccessible::accessibleInterface(it->second);
  }
  int indexOf(const QAccessibleInterface *child) const {
    for (const auto &[index, id] : made_)
      if (QAccessible::accessibleInterface(id) == child) return index;
    return -1;
  }

 private:
  mutable std::map<int, QAccessible::Id> made_;  // by position
};

// One item of a widget whose items are no widgets: a leaf in the widget's window, whose
// actions are done as the operator does them.
template <class Widget>
class ItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ItemAccess(Widget *owner, int index) : owner_(owner), index_(index) {}

  bool isValid() const override { return owner_ && index_ < owner_->count(); }
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  QAccessibleInterface *focusChild() const override { return nullptr; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(owner_); }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  void setText(QAccessible::Text, const QString &) override {}
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  void *interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

 protected:
  QPointer<Widget> owner_;
  int index_;
};

// One item of a ring: chosen as the operator chooses it in the drop-down list.
class RingItemAccess : public ItemAccess<Ring> {
 public:
  using ItemAccess::ItemAccess;

  QString text(QAccessible::Text t) const override {
    return isValid() && t == QAccessible::Name ? owner_->itemText(index_) : QString();
  }
  QRect rect() const override { return QRect(); }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    s.selected = isValid() && owner_->currentIndex() == index_;
    s.invisible = true;
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString &action) override {
    if (action == pressAction() && isValid() && owner_->isEnabled()) owner_->setCurrentIndex(index_);
  }
};

// A ring: named by its caption, its value the item shown, its items as its children; the
// press opens the drop-down list as a click does.
class RingAccess : public QAccessibleWidget, public ShownText {
 public:
  explicit RingAccess(Ring *r) : QAccessibleWidget(r, QAccessible::ComboBox) {}
  using ShownText::text;
  Ring *ring() const { return static_cast<Ring *>(widget()); }
  QString shown() const override { return ring()->currentText(); }

  void *interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return shown();
    if (t == QAccessible::Name) return ring()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return ring()->count(); }
  QAccessibleInterface *child(int index) const override { return items_.at(ring(), index, childCount()); }
  int indexOfChild(const QAccessibleInterface *child) const override { return items_.indexOf(child); }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString &action) override {
    if (action != pressAction() && action != showMenuAction()) return QAccessibleWidget::doAction(action);
    if (ring()->isEnabled()) ring()->showPopup();
  }

 private:
  Items<RingItemAccess, Ring> items_;
};

// A line of blank-separated words under a heading of as many words, as a reader says it:
// each word after its column's heading ("Слот 3, ЛА 24"); other lines as they are.
QString Headed(const QString &heading, const QString &line) {
  const QStringList headings = heading.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty() || words.size() != headings.size()) return line;
  QStringList said;
  for (qsizetype i = 0; i < words.size(); ++i) said << headings[i] + QLatin1Char(' ') + words[i];
  return said.join(QStringLiteral(", "));
}

// One line of a list: its check mark flipped as by a click on it, made the current line
// as by a click on its text; named by its words under the list's heading.
class ListItemAccess : public ItemAccess<CheckList> {
 public:
  using ItemAccess::ItemAccess;

  QString text(QAccessible::Text t) const override {
    return isValid() && t == QAccessible::Name ? Headed(owner_->accessibleName(), owner_->item(index_)->text())
                                               : QString();
  }
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = owner_->visualItemRect(owner_->item(index_));
    return QRect(owner_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    s.checkable = true;
    s.checked = owner_->item(index_)->checkState() == Qt::Checked;
    s.selectable = true;
    s.selected = owner_->currentRow() == index_;
    return s;
  }
  QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
  void doAction(const QString &action) override {
    if (!isValid() || !owner_->isEnabled()) return;
    QListWidgetItem *item = owner_->item(index_);
    if (action == toggleAction()) item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    if (action == pressAction()) owner_->setCurrentRow(index_);
  }
};

// The selection list: named by its heading, its lines as its children.
class ListAccess : public QAccessibleWidget {
 public:
  explicit ListAccess(CheckList *l) : QAccessibleWidget(l, QAccessible::List) {}
  CheckList *list() const { return static_cast<CheckList *>(widget()); }
  int childCount() const override { return list()->count(); }
  QAccessibleInterface *child(int index) const override { return items_.at(list(), index, childCount()); }
  int indexOfChild(const QAccessibleInterface *child) const override { return items_.indexOf(child); }

 private:
  Items<ListItemAccess, CheckList> items_;
};

// Whether a widget of a panel's inside is something a reader has nothing to say about: a
// decoration, a picture, the focus mark.
bool Silent(const Panel &p, const QObject *w) {
  if (dynamic_cast<const FocusMark *>(w)) return true;
  for (const Control &c : p.controls)
    if (c.widget == w) return c.def->kind == uir::Kind::Decoration || c.def->kind == uir::Kind::Picture;
  return false;
}

// A panel's inside, its silent widgets left out.
class ContentAccess : public QAccessibleWidget {
 public:
  ContentAccess(QWidget *content, int panel) : QAccessibleWidget(content, QAccessible::Client), panel_(panel) {}

  int childCount() const override { return int(Spoken().size()); }
  QAccessibleInterface *child(int index) const override {
    const QList<QWidget *> spoken = Spoken();
    return index >= 0 && index < spoken.size() ? QAccessible::queryAccessibleInterface(spoken[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    return child ? int(Spoken().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
  }
  QAccessibleInterface *childAt(int x, int y) const override {
    for (QWidget *w : Spoken())
      if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w); a && a->rect().contains(x, y)) return a;
    return nullptr;
  }

 private:
  QList<QWidget *> Spoken() const {
    QList<QWidget *> spoken;
    const Panel *p = FindPanel(panel_);
    for (QObject *o : widget()->children())
      if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow() && !(p && Silent(*p, o)))
        spoken << static_cast<QWidget *>(o);
    return spoken;
  }
  int panel_;
};

QAccessibleInterface *Describe(const QString &, QObject *o) {
  if (auto *f = dynamic_cast<Field *>(o)) return new FieldAccess(f);
  if (auto *s = dynamic_cast<Switch *>(o)) return new StateAccess(s, SwitchOn, s->offText, s->onText, s);
  if (auto *l = dynamic_cast<Lamp *>(o))
    return new StateAccess(l, LampOn, QStringLiteral("Откл."), QStringLiteral("Вкл."), nullptr);
  if (auto *b = dynamic_cast<Button *>(o)) return new ButtonAccess(b);
  if (auto *r = dynamic_cast<Ring *>(o)) return new RingAccess(r);
  if (auto *l = dynamic_cast<CheckList *>(o)) return new ListAccess(l);
  for (auto &[handle, p] : state.panels)
    if (p->content == o) return new ContentAccess(p->content, handle);
  return nullptr;
}

QString Joined(const QString &a, const QString &b) { return (a + QLatin1Char(' ') + b).simplified(); }

QString OwnNameOf(const uir::Control &d) {
  for (const OwnName &n : kOwnNames)
    if (std::string_view(d.name) == n.constant) return QString::fromUtf16(n.name);
  return QString::fromLatin1(d.name);
}

}  // namespace

void TellReaders(Field *f) {
  if (!QAccessible::isActive()) return;
  if (auto *a = dynamic_cast<FieldAccess *>(QAccessible::queryAccessibleInterface(f))) a->changed();
}

void DescribeWidgets() {
  if (state.describerInstalled) return;
  QAccessible::installFactory(Describe);
  state.describerInstalled = true;
}

void DescribeForAccessibility(Panel &p) {
  DescribeWidgets();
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
    c.widget->setAccessibleName(name.isEmpty() ? OwnNameOf(d) : name.simplified());
  }
}

}  // namespace tk
