// What a screen reader reads of the main panel through Qt's accessibility interface: every
// control named, the reading, its unit and the instrument's address as values, the LED and
// START as states, and the labels placed apart tied to their controls.
#include <QAccessible>
#include <QLabel>
#include <QWidget>
#include <set>

#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "tests/support/operator.h"

namespace {

QAccessibleInterface *Access(int panel, int control) {
  return QAccessible::queryAccessibleInterface(tk::FindControl(panel, control)->widget);
}

std::string Read(QAccessibleInterface *a, QAccessible::Text t) { return tk::ToCp1251(a->text(t)); }

// The texts of the labels tied to a control, in order.
std::string TiedLabels(QAccessibleInterface *a) {
  QString joined;
  for (const auto &[label, relation] : a->relations(QAccessible::Label))
    if (qobject_cast<QLabel *>(label->object())) joined += label->text(QAccessible::Name) + u' ';
  return tk::ToCp1251(joined.simplified());
}

// The name a reader announces.
std::string Spoken(QAccessibleInterface *a) { return Read(a, QAccessible::Name); }

TEST_F(Panels, AfterAReadingEveryControlOfTheMainPanelIsNamedAndReadsItsValue) {
  DisplayPanel(mp_);
  SetCtrlVal(mp_, mp::RESULT, 1.25);
  SetCtrlVal(mp_, mp::UNITS, "    В =");
  SetCtrlVal(mp_, mp::I, uint16_t(0));
  SetCtrlVal(mp_, mp::K, uint16_t(3));
  SetCtrlVal(mp_, mp::S, uint16_t(24));
  SetCtrlVal(mp_, mp::LED, int32_t(1));
  SetCtrlVal(mp_, mp::START, int32_t(1));
  SetCtrlVal(mp_, mp::MODE, uint16_t(7));
  ProcessDrawEvents();
  struct Row {
    int control;
    const char *name, *value;
    int checked;        // -1: not a two-state control
    bool labelTied;     // a label placed apart names it
  };
  const Row rows[] = {
      {mp::RESULT, "Результат измерения", "1.250000E+0", -1, false},
      {mp::UNITS, "Единицы", "В =", -1, false},
      {mp::I, "Интф.", "0", -1, true},
      {mp::K, "Кр.ЛА", "3", -1, true},
      {mp::S, "Сл.", "24", -1, true},
      {mp::LED, "Связь", "Вкл.", 1, true},
      {mp::START, "измерение", nullptr, 1, false},
      {mp::MODE, "Режим измерения", "I =", -1, true},
      {mp::RANGE, "Диапазон", "АВД", -1, true},
      {mp::AUTOZERO, "Режим АПН", "Вкл.", -1, true},
      {mp::AUTOIMP, "Режим АВИ", "Откл.", 0, true},
      {mp::MEASNUM, "К-во измерений", "1", -1, true},
      {mp::TRIGSRC, "Источник запуска", "Программа", -1, true},
      {mp::INSTRNAME, "HP E1412A", nullptr, -1, false},
      {mp::SELFTEST, "Cамоконтроль", nullptr, -1, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(tk::FindControl(mp_, row.control)->def->name);
    QAccessibleInterface *a = Access(mp_, row.control);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Spoken(a), row.name);
    if (row.value) {
      EXPECT_EQ(Read(a, QAccessible::Value), row.value);
    }
    if (row.checked >= 0) {
      EXPECT_TRUE(a->state().checkable);
      EXPECT_EQ(a->state().checked, row.checked == 1);
    }
    EXPECT_EQ(!TiedLabels(a).empty(), row.labelTied);
  }
  // Readers read a field through its text interface, too.
  QAccessibleTextInterface *text = Access(mp_, mp::RESULT)->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), "1.250000E+0");
  for (int id = 2; id <= 42; ++id)
    EXPECT_FALSE(Access(mp_, id)->text(QAccessible::Name).isEmpty()) << id;
  // The lamp is a state that readers announce, which the operator cannot change.
  QAccessibleInterface *led = Access(mp_, mp::LED);
  EXPECT_EQ(led->role(), QAccessible::CheckBox);
  EXPECT_TRUE(led->state().readOnly);
  EXPECT_TRUE(led->actionInterface() == nullptr || led->actionInterface()->actionNames().isEmpty());
}

// A reader walks the panel's inside: the controls and their labels, nothing that only
// decorates it, and the focus mark not at all.
TEST_F(Panels, DecorationsPicturesAndTheFocusMarkAreLeftOutOfTheTree) {
  DisplayPanel(mp_);
  tk::Panel *p = tk::FindPanel(mp_);
  QAccessibleInterface *inside = QAccessible::queryAccessibleInterface(p->content);
  ASSERT_NE(inside, nullptr);
  std::set<const QObject *> children;
  for (int i = 0; i < inside->childCount(); ++i) {
    QAccessibleInterface *child = inside->child(i);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(inside->indexOfChild(child), i);
    EXPECT_EQ(child->parent()->object(), p->content);
    children.insert(child->object());
  }
  for (const tk::Control &c : p->controls) {
    const bool decorates = c.def->kind == uir::Kind::Decoration || c.def->kind == uir::Kind::Picture;
    EXPECT_EQ(children.count(c.widget), decorates ? 0u : 1u) << c.def->name;
  }
  for (const QObject *o : children) EXPECT_NE(o->objectName(), QStringLiteral("dmmFocusMark"));
}

}  // namespace

namespace {

// Each action a reader offers goes the way of the operator's click or key, so that the
// control's callback runs with the value the widget then shows.
TEST_F(Panels, EveryAccessibleActionRunsTheCallbackAsTheOperatorsOwn) {
  DisplayPanel(mp_);
  struct Case {
    int control;
    const char *action;  // the reader's name of it
    int item;            // rings: the item whose action is done; -1: the control's own
    Strings log;
  };
  const Case cases[] = {
      {mp::START, "Toggle", -1, {"mpStart(21,2)"}},
      {mp::START, "Press", -1, {"mpStart(21,2)"}},
      {mp::RESET, "Press", -1, {"mpReset(18,1)"}},
      {mp::AUTOIMP, "Toggle", -1, {"mpAutoImp(8,2)"}},
      {mp::RANGE, "Press", 3, {"mpRange(6,2)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(tk::FindControl(mp_, c.control)->def->name) + " " + c.action);
    QAccessibleInterface *a = Access(mp_, c.control);
    ASSERT_NE(a, nullptr);
    if (c.item >= 0) a = a->child(c.item);
    ASSERT_NE(a, nullptr);
    QAccessibleActionInterface *actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    QString action;
    for (const QString &name : actions->actionNames())
      if (name.toLower() == QString::fromLatin1(c.action).toLower()) action = name;
    ASSERT_FALSE(action.isEmpty()) << actions->actionNames().join(u',').toStdString();
    cb::Clear();
    actions->doAction(action);
    EXPECT_EQ(Log(), c.log);
  }
  EXPECT_EQ(op::ShownText(mp_, mp::RANGE), tk::ToCp1251(QString::fromUtf16(u"10 В")));
}

// A line of the selection list: its check mark flipped as by a click, reported to the program.
TEST_F(Panels, TheSelectionListsLinesAreCheckedThroughTheirAccessibleAction) {
  InsertListItem(si_, si::LIST, -1, "first", int32_t(0));
  InsertListItem(si_, si::LIST, -1, "second", int32_t(1));
  DisplayPanel(si_);
  ProcessDrawEvents();
  QAccessibleInterface *list = Access(si_, si::LIST);
  ASSERT_EQ(list->childCount(), 2);
  QAccessibleInterface *second = list->child(1);
  EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("second"));
  EXPECT_EQ(list->indexOfChild(second), 1);
  EXPECT_FALSE(second->state().checked);
  cb::Clear();
  second->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(Log(), Strings{"SelList(4,2)"});
  int checked = 0;
  IsListItemChecked(si_, si::LIST, 1, &checked);
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(second->state().checked);
}

}  // namespace
