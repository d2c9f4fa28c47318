// What a screen reader reads of the main panel through Qt's accessibility interface: every
// control named, the reading, its unit and the instrument's address as values, the LED and
// START as states, and the labels placed apart tied to their controls.
#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"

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

// The name a reader announces. Qt's combo boxes name themselves by their text on this
// platform and leave their name to the tied label.
std::string Spoken(QAccessibleInterface *a) {
  return a->role() == QAccessible::ComboBox ? TiedLabels(a) : Read(a, QAccessible::Name);
}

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
      {mp::RESULT, "RESULT", "1.250000E+0", -1, false},
      {mp::UNITS, "UNITS", "В =", -1, false},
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
}

}  // namespace
