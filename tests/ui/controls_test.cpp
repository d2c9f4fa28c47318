// The toolkit's contract per widget kind: an operator action runs the bound callback with
// its event code; a program write runs none; values are typed and ids checked; drawing
// happens only for what changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>
#include <QtTest/QTest>
#include <cstring>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/registry.h"

namespace {

TEST_F(Panels, OperatorActionsRunTheBoundCallbackWithItsEventCode) {
  InsertListItem(si_, si::LIST, -1, "one", int32_t(10));
  InsertListItem(si_, si::LIST, -1, "two", int32_t(20));
  cb::Clear();
  op::Click(mp_, mp::Close);
  op::Click(mp_, mp::SELFTEST);
  op::Click(mp_, mp::RESET);
  op::PickRingItem(mp_, mp::MODE, 0);
  op::PickRingItem(mp_, mp::RANGE, 3);
  op::PickRingItem(mp_, mp::AUTOZERO, 0);
  op::Toggle(mp_, mp::AUTOIMP);
  op::Toggle(mp_, mp::START);
  op::Click(si_, si::OK);
  op::Click(si_, si::CLOSE);
  op::SetListCheck(si_, si::LIST, 1, true);
  op::DoubleClickListItem(si_, si::LIST, 0);
  op::PressEnterInList(si_, si::LIST);
  op::Click(about_, about::CLOSE);
  EXPECT_EQ(Log(), (Strings{"mpExit(16,1)", "mpSelftest(17,1)", "mpReset(18,1)", "mpMeasMode(11,2)",
                            "mpRange(6,2)", "mpAutoZero(9,2)", "mpAutoImp(8,2)", "mpStart(21,2)",
                            "SI_ok(3,1)", "ClosePanelCallback(2,1)", "SelList(4,2)", "SelList(4,4)",
                            "SelList(4,1)", "ClosePanelCallback(2,1)"}));
  EXPECT_EQ(cb::Calls()[0].panelOrBar, mp_);
  EXPECT_EQ(cb::Calls()[9].panelOrBar, si_);
  EXPECT_EQ(cb::Calls().back().panelOrBar, about_);
}

TEST_F(Panels, WhatTheOperatorChoseIsTheControlsValue) {
  op::PickRingItem(mp_, mp::RANGE, 1);
  op::PickRingItem(mp_, mp::MODE, 3);
  op::Toggle(mp_, mp::AUTOIMP);
  op::Toggle(mp_, mp::START);
  double range = 0;
  uint16_t mode = 0, autoimp = 0;
  int32_t start = 0;
  GetCtrlVal(mp_, mp::RANGE, &range);
  GetCtrlVal(mp_, mp::MODE, &mode);
  GetCtrlVal(mp_, mp::AUTOIMP, &autoimp);
  GetCtrlVal(mp_, mp::START, &start);
  EXPECT_EQ(range, 0.1);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(autoimp, 1);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(op::ShownText(mp_, mp::START), "измерение");
  EXPECT_EQ(op::ShownText(mp_, mp::AUTOIMP), "Вкл.");
  op::Toggle(mp_, mp::START);
  GetCtrlVal(mp_, mp::START, &start);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(op::ShownText(mp_, mp::START), "Запуск");
}

// The binary switch goes to a position by its arrow key or a click on its text, as a desktop
// switch does; the callback runs only when it moved.
TEST_F(Panels, TheSwitchGoesToThePositionOfAnArrowKeyOrAClickedText) {
  DisplayPanel(mp_);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk::FindPanel(mp_)->window));
  tk::Control *c = tk::FindControl(mp_, mp::AUTOIMP);
  enum Act { Right, Left, ClickOn, ClickOff };
  const struct {
    const char *what;
    uint16_t from;
    Act act;
    uint16_t to;
  } cases[] = {
      {"Right from off", 0, Right, 1}, {"Right from on", 1, Right, 1},
      {"Left from on", 1, Left, 0},    {"Left from off", 0, Left, 0},
      {"click on Вкл.", 0, ClickOn, 1}, {"click on Вкл. when on", 1, ClickOn, 1},
      {"click on Откл.", 1, ClickOff, 0}, {"click on Откл. when off", 0, ClickOff, 0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    SetCtrlVal(mp_, mp::AUTOIMP, k.from);
    cb::Clear();
    if (k.act == Right || k.act == Left) QTest::keyClick(c->widget, k.act == Right ? Qt::Key_Right : Qt::Key_Left);
    if (k.act == ClickOn || k.act == ClickOff)
      QTest::mouseClick(k.act == ClickOn ? c->onLabel : c->offLabel, Qt::LeftButton);
    uint16_t now = 9;
    GetCtrlVal(mp_, mp::AUTOIMP, &now);
    EXPECT_EQ(now, k.to);
    EXPECT_EQ(Log(), k.to == k.from ? Strings{} : Strings{"mpAutoImp(8,2)"});
  }
}

TEST_F(Panels, ProgramWritesRunNoCallback) {
  DisplayPanel(mp_);
  DisplayPanel(si_);
  EXPECT_EQ(SetCtrlVal(mp_, mp::MODE, uint16_t(2)), 0);
  EXPECT_EQ(SetCtrlVal(mp_, mp::RANGE, 10.0), 0);
  EXPECT_EQ(SetCtrlVal(mp_, mp::AUTOZERO, uint16_t(0)), 0);
  EXPECT_EQ(SetCtrlVal(mp_, mp::AUTOIMP, uint16_t(1)), 0);
  EXPECT_EQ(SetCtrlVal(mp_, mp::START, int32_t(1)), 0);
  EXPECT_EQ(SetCtrlVal(mp_, mp::RESULT, 1.5), 0);
  EXPECT_EQ(SetCtrlAttribute(mp_, mp::SELFTEST, ATTR_LABEL_TEXT, "Тест..."), 0);
  EXPECT_EQ(ClearListCtrl(mp_, mp::RANGE), 0);
  EXPECT_EQ(InsertListItem(mp_, mp::RANGE, -1, "АВД", 0.0), 0);
  EXPECT_EQ(InsertListItem(si_, si::LIST, -1, "one", int32_t(1)), 0);
  EXPECT_EQ(InsertListItem(si_, si::LIST, -1, "two", int32_t(2)), 0);
  EXPECT_EQ(CheckListItem(si_, si::LIST, 1, 1), 0);
  EXPECT_EQ(SetCtrlVal(si_, si::LIST, int32_t(2)), 0);
  EXPECT_EQ(SetMenuBarAttribute(bar_, menu::CYCLE, ATTR_CHECKED, 1), 0);
  EXPECT_EQ(ClearListCtrl(si_, si::LIST), 0);
  ProcessSystemEvents();
  EXPECT_EQ(Log(), Strings{});
  EXPECT_EQ(op::ShownText(mp_, mp::SELFTEST), "Тест...");
  EXPECT_EQ(op::ShownText(mp_, mp::START), "измерение");
  EXPECT_EQ(op::ShownText(mp_, mp::RESULT), "1.500000E+0");
  EXPECT_TRUE(op::MenuItemChecked(bar_, menu::CYCLE));
}

TEST_F(Panels, QueuedActionsRunOnlyInsideProcessSystemEvents) {
  op::Click(mp_, mp::Close, op::When::Queued);
  op::ChooseMenuItem(bar_, menu::STOP, op::When::Queued);
  op::PressKey(mp_, "Ctrl+O", op::When::Queued);
  EXPECT_EQ(Log(), Strings{});
  ProcessDrawEvents();
  EXPECT_EQ(Log(), Strings{});
  ProcessSystemEvents();
  EXPECT_EQ(Log(), (Strings{"mpExit(16,1)", "mnuStop(12)", "mnuFileOpen(3)"}));
}

TEST_F(Panels, AnActionQueuedInsideACallbackWaitsForTheNextProcessing) {
  int depth = 0;
  op::Queue([&] {
    ++depth;
    op::Click(mp_, mp::RESET, op::When::Queued);
    ProcessSystemEvents();  // nested, as a read-back inside a callback does
  });
  ProcessSystemEvents();
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(Log(), Strings{"mpReset(18,1)"});
}

TEST_F(Panels, TheWindowsCloseBoxPressesThePanelsWayOut) {
  DisplayPanel(mp_);
  DisplayPanel(about_);
  tk::FindPanel(mp_)->window->close();
  tk::FindPanel(about_)->window->close();
  EXPECT_EQ(Log(), (Strings{"mpExit(16,1)", "ClosePanelCallback(2,1)"}));
  EXPECT_TRUE(op::PanelShown(mp_));
}

TEST_F(Panels, WrongTypesAndUnknownIdsAreRefusedAndChangeNothing) {
  char text[300] = "unchanged";
  int32_t i32 = 77;
  uint16_t u16 = 77;
  double f64 = 77;
  struct Case {
    const char *what;
    int result;
    int expected;
  };
  const Case cases[] = {
      {"float64 ring written as uint16", SetCtrlVal(mp_, mp::RANGE, uint16_t(1)), UIE_WRONG_TYPE},
      {"uint16 ring written as int32", SetCtrlVal(mp_, mp::MODE, int32_t(7)), UIE_WRONG_TYPE},
      {"uint16 ring written as float64", SetCtrlVal(mp_, mp::MODE, 7.0), UIE_WRONG_TYPE},
      {"int32 toggle written as uint16", SetCtrlVal(mp_, mp::START, uint16_t(1)), UIE_WRONG_TYPE},
      {"float64 numeric written as text", SetCtrlVal(mp_, mp::RESULT, "1"), UIE_WRONG_TYPE},
      {"text written as int32", SetCtrlVal(mp_, mp::UNITS, int32_t(1)), UIE_WRONG_TYPE},
      {"uint16 ring read as int32", GetCtrlVal(mp_, mp::MODE, &i32), UIE_WRONG_TYPE},
      {"float64 ring read as uint16", GetCtrlVal(mp_, mp::RANGE, &u16), UIE_WRONG_TYPE},
      {"text read as float64", GetCtrlVal(mp_, mp::UNITS, &f64), UIE_WRONG_TYPE},
      {"numeric read as text", GetCtrlVal(mp_, mp::RESULT, text), UIE_WRONG_TYPE},
      {"decoration read", GetCtrlVal(mp_, mp::MDEC, &i32), UIE_WRONG_TYPE},
      {"ring item of the wrong type", InsertListItem(mp_, mp::RANGE, -1, "x", uint16_t(1)), UIE_WRONG_TYPE},
      {"unknown panel", SetCtrlVal(9999, mp::RESULT, 1.0), UIE_NO_SUCH_PANEL},
      {"unknown control", SetCtrlVal(mp_, 43, 1.0), UIE_NO_SUCH_CONTROL},
      {"control 1", GetCtrlVal(mp_, 1, &f64), UIE_NO_SUCH_CONTROL},
      {"unknown panel read", GetCtrlVal(-5, 2, &u16), UIE_NO_SUCH_PANEL},
      {"range value no item carries", SetCtrlVal(mp_, mp::RANGE, 0.5), UIE_NO_SUCH_ITEM},
      {"range value nearly an item's", SetCtrlVal(mp_, mp::RANGE, 0.1 + 1e-12), UIE_NO_SUCH_ITEM},
      {"mode value no item carries", SetCtrlVal(mp_, mp::MODE, uint16_t(4)), UIE_NO_SUCH_ITEM},
      {"units longer than 16", SetCtrlVal(mp_, mp::UNITS, "12345678901234567"), UIE_TOO_LONG},
      {"version longer than 64", SetCtrlVal(about_, about::SOFT_VERSION, std::string(65, 'v').c_str()),
       UIE_TOO_LONG},
      {"count beyond its limit", SetCtrlVal(mp_, mp::MEASNUM, uint16_t(512)), UIE_BAD_ARGUMENT},
      {"list check of a missing item", CheckListItem(si_, si::LIST, 0, 1), UIE_NO_SUCH_ITEM},
      {"menu item of an unknown bar", SetMenuBarAttribute(9999, menu::CYCLE, ATTR_CHECKED, 1),
       UIE_NO_SUCH_PANEL},
      {"unknown menu item", SetMenuBarAttribute(bar_, 23, ATTR_CHECKED, 1), UIE_NO_SUCH_CONTROL},
      {"title of an unknown panel", SetPanelAttribute(9999, ATTR_TITLE, "x"), UIE_NO_SUCH_PANEL},
      {"display of an unknown panel", DisplayPanel(9999), UIE_NO_SUCH_PANEL},
  };
  for (const Case &c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(i32, 77);
  EXPECT_EQ(u16, 77);
  EXPECT_EQ(f64, 77);
  EXPECT_EQ(op::ShownText(mp_, mp::RANGE), "АВД");
  EXPECT_EQ(op::ShownText(mp_, mp::MODE), "U =");
  EXPECT_EQ(op::ShownText(mp_, mp::UNITS), "    U=");
  EXPECT_EQ(op::ShownText(mp_, mp::RESULT), "0.000000E+0");
  EXPECT_EQ(op::ShownText(mp_, mp::MEASNUM), "1");
  EXPECT_EQ(op::ListItemCount(mp_, mp::RANGE), 6);
}

TEST(LoadPanel, OnlyTheDefinitionsFileAndPanelsLoad) {
  EXPECT_LT(LoadPanel(0, "other.uir", MP), 0);
  EXPECT_LT(LoadPanel(0, nullptr, MP), 0);
  EXPECT_LT(LoadPanel(0, "dmm.uir", 4), 0);
  EXPECT_LT(LoadPanel(0, "dmm.uir", 0), 0);
  EXPECT_LT(LoadPanel(7, "dmm.uir", MP), 0);
  const int a = LoadPanel(0, "dmm.uir", ABOUT);
  const int b = LoadPanel(0, "dmm.uir", ABOUT);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetPanelMenuBar(a), 0);
  EXPECT_EQ(DiscardPanel(a), 0);
  EXPECT_EQ(DiscardPanel(a), UIE_NO_SUCH_PANEL);
  EXPECT_EQ(SetCtrlVal(a, about::SOFT_VERSION, "1.0"), UIE_NO_SUCH_PANEL);
  DiscardPanel(b);
}

TEST_F(Panels, ARebuiltRingShowsItsFirstItemAndAnEmptyOneHasNoValue) {
  ASSERT_EQ(ClearListCtrl(mp_, mp::RANGE), 0);
  double range = 5;
  EXPECT_EQ(GetCtrlVal(mp_, mp::RANGE, &range), UIE_NO_SUCH_ITEM);
  EXPECT_EQ(range, 5);
  int count = -1;
  GetNumListItems(mp_, mp::RANGE, &count);
  EXPECT_EQ(count, 0);
  const std::pair<const char *, double> items[] = {{"АВД", 0}, {"10 мА", 0.01}, {"100 мА", 0.1}, {"1 А", 1}};
  for (auto [text, value] : items) ASSERT_EQ(InsertListItem(mp_, mp::RANGE, -1, text, value), 0);
  GetCtrlVal(mp_, mp::RANGE, &range);
  EXPECT_EQ(range, 0);
  EXPECT_EQ(SetCtrlVal(mp_, mp::RANGE, 0.1), 0);
  EXPECT_EQ(op::ShownText(mp_, mp::RANGE), "100 мА");
  EXPECT_EQ(op::ListItemCount(mp_, mp::RANGE), 4);
  EXPECT_EQ(op::ShownListItem(mp_, mp::RANGE, 1), "10 мА");
  // An item inserted before the shown one keeps the shown one.
  EXPECT_EQ(InsertListItem(mp_, mp::RANGE, 0, "первый", 7.0), 0);
  EXPECT_EQ(op::ShownText(mp_, mp::RANGE), "100 мА");
  EXPECT_EQ(Log(), Strings{});
}

TEST_F(Panels, ACallbackMayRebuildItsOwnRingAndShowAnotherItem) {
  cb::OnCall([this](const cb::Call &call) {
    if (call.name != "mpRange") return;
    ClearListCtrl(mp_, mp::RANGE);
    const std::pair<const char *, double> items[] = {{"АВД", 0}, {"100 мВ", 0.1}, {"1 В", 1}, {"10 В", 10}};
    for (auto [text, value] : items) InsertListItem(mp_, mp::RANGE, -1, text, value);
    SetCtrlVal(mp_, mp::RANGE, 1.0);
  });
  DisplayPanel(mp_);
  op::PickRingItem(mp_, mp::RANGE, 4);
  ProcessSystemEvents();
  EXPECT_EQ(Log(), Strings{"mpRange(6,2)"});
  EXPECT_EQ(op::ShownText(mp_, mp::RANGE), "1 В");
  EXPECT_EQ(op::ListItemCount(mp_, mp::RANGE), 4);
  double range = 0;
  GetCtrlVal(mp_, mp::RANGE, &range);
  EXPECT_EQ(range, 1.0);
}

TEST_F(Panels, ListItemsAreCheckedByTheProgramAndTheOperator) {
  for (int i = 0; i < 3; ++i) InsertListItem(si_, si::LIST, -1, ("item " + std::to_string(i)).c_str(), int32_t(i + 1));
  EXPECT_EQ(op::ListItemCount(si_, si::LIST), 3);
  EXPECT_EQ(op::ShownListItem(si_, si::LIST, 2), "item 2");
  CheckListItem(si_, si::LIST, 0, 1);
  op::SetListCheck(si_, si::LIST, 2, true);
  int checked[3];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(IsListItemChecked(si_, si::LIST, i, &checked[i]), 0);
  EXPECT_EQ(checked[0], 1);
  EXPECT_EQ(checked[1], 0);
  EXPECT_EQ(checked[2], 1);
  EXPECT_EQ(Log(), Strings{"SelList(4,2)"});
  EXPECT_EQ(cb::Calls()[0].eventData1, 2);
  ClearListCtrl(si_, si::LIST);
  EXPECT_EQ(op::ListItemCount(si_, si::LIST), 0);
}

TEST_F(Panels, TextsRoundTripAsWindows1251AndLabelsAndTitlesChange) {
  EXPECT_EQ(SetCtrlVal(mp_, mp::UNITS, "  мкА"), 0);
  char units[17];
  GetCtrlVal(mp_, mp::UNITS, units);
  EXPECT_STREQ(units, "  мкА");
  EXPECT_EQ(op::ShownText(mp_, mp::UNITS), "  мкА");
  EXPECT_EQ(SetCtrlVal(mp_, mp::UNITS, "1234567890123456"), 0);  // exactly the maximum
  EXPECT_EQ(SetCtrlVal(mp_, mp::INSTRNAME, "Мультиметр VK-9"), 0);
  EXPECT_EQ(op::ShownText(mp_, mp::INSTRNAME), "Мультиметр VK-9");
  EXPECT_EQ(SetPanelAttribute(mp_, ATTR_TITLE, "Мультиметр VK-9"), 0);
  EXPECT_EQ(op::PanelTitle(mp_), "Мультиметр VK-9");
  EXPECT_EQ(SetCtrlAttribute(mp_, mp::SELFTEST, ATTR_LABEL_TEXT, "Самоконтроль"), 0);
  EXPECT_EQ(op::ShownText(mp_, mp::SELFTEST), "Самоконтроль");
  // Every byte of the code page but the one without a character comes back as it went.
  std::string all;
  for (int b = 0x20; b <= 0xFF; ++b)
    if (b != 0x98) all.push_back(char(b));
  for (size_t at = 0; at < all.size(); at += 64) {
    const std::string part = all.substr(at, 64);
    ASSERT_EQ(SetCtrlVal(about_, about::DRVR_VERSION, part.c_str()), 0);
    char back[65];
    GetCtrlVal(about_, about::DRVR_VERSION, back);
    EXPECT_EQ(back, part);
    EXPECT_EQ(op::ShownText(about_, about::DRVR_VERSION), part);
  }
}

TEST_F(Panels, VisibilityFollowsDisplayAndHide) {
  int visible = -1;
  GetPanelAttribute(si_, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  DisplayPanel(si_);
  GetPanelAttribute(si_, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(SetActivePanel(si_), 0);
  HidePanel(si_);
  GetPanelAttribute(si_, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
  EXPECT_EQ(GetPanelAttribute(si_, 999, &visible), UIE_BAD_ARGUMENT);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(Panels, OnlyAChangedValueIsRedrawnAndNothingMoves) {
  DisplayPanel(mp_);
  ProcessSystemEvents();
  const std::pair<int, const char *> watched[] = {
      {mp::RESULT, "result"}, {mp::UNITS, "units"}, {mp::RANGE, "range"}, {mp::LED, "led"}, {mp::START, "start"}};
  PaintCounter counters[5];
  for (int i = 0; i < 5; ++i) tk::FindControl(mp_, watched[i].first)->widget->installEventFilter(&counters[i]);
  auto writeAll = [&](double v, const char *units, int on) {
    SetCtrlVal(mp_, mp::RESULT, v);
    SetCtrlVal(mp_, mp::UNITS, units);
    // The range ring rebuilt with the same items, as every redraw of the settings does.
    ClearListCtrl(mp_, mp::RANGE);
    const std::pair<const char *, double> items[] = {{"АВД", 0}, {"100 мВ", 0.1}, {"1 В", 1}, {"10 В", 10}};
    for (auto [text, value] : items) InsertListItem(mp_, mp::RANGE, -1, text, value);
    SetCtrlVal(mp_, mp::RANGE, on ? 10.0 : 0.0);
    SetCtrlVal(mp_, mp::LED, int32_t(on));
    SetCtrlVal(mp_, mp::START, int32_t(on));
    ProcessDrawEvents();
  };
  writeAll(1.25, "   мВ", 1);
  for (int i = 0; i < 5; ++i) EXPECT_GE(counters[i].paints, 1) << watched[i].second << " was not redrawn";
  for (PaintCounter &c : counters) c.paints = 0;
  const QRect before = tk::FindControl(mp_, mp::UNITS)->widget->geometry();
  writeAll(1.25, "   мВ", 1);
  writeAll(1.25, "   мВ", 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(counters[i].paints, 0) << watched[i].second << " was redrawn";
  EXPECT_EQ(tk::FindControl(mp_, mp::UNITS)->widget->geometry(), before);
  for (int i = 0; i < 5; ++i) tk::FindControl(mp_, watched[i].first)->widget->removeEventFilter(&counters[i]);
}

TEST(MouseCursor, BusyIsTheWaitCursorUntilRestored) {
  EXPECT_EQ(SetMouseCursor(CURSOR_BUSY), 0);
  EXPECT_EQ(SetMouseCursor(CURSOR_BUSY), 0);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(op::CursorShape(), CURSOR_BUSY);
  EXPECT_EQ(SetMouseCursor(CURSOR_RESTORE), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(op::CursorShape(), CURSOR_RESTORE);
}

}  // namespace
