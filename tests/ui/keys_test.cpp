// The keyboard and the wheel on the active panel, through Qt's own key and wheel dispatch:
// shortcuts, Tab, Enter and Space, Esc, F10, and rings that only a deliberate act changes.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"

namespace {

// Shows a panel and makes it the window that takes the keys.
QWidget *Activate(int panel) {
  DisplayPanel(panel);
  QWidget *w = tk::FindPanel(panel)->window;
  QApplication::setActiveWindow(w);
  w->setFocus();
  ProcessSystemEvents();
  return w;
}

QWidget *WidgetOf(int panel, int control) { return tk::FindControl(panel, control)->widget; }

// The control that has the keyboard focus, 0 for none of the panel's.
int FocusedControl(int panel) {
  for (const tk::Control &c : tk::FindPanel(panel)->controls)
    if (c.widget == QApplication::focusWidget()) return c.def->id;
  return 0;
}

// A notch of the mouse wheel over the middle of a widget.
void TurnWheel(QWidget *w, int notches) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
}

// Every key the definition gives: the menu items' shortcuts, the buttons' shortcuts and
// the access key of the version panel's close button.
struct KeyRow {
  const char *name;
  int panel;
  const char *keys;  // as a key sequence reads, Windows-1251
  const char *call;  // the callback it reaches
};

const KeyRow kKeys[] = {
    {"OpenItem", MP, "Ctrl+O", "mnuFileOpen(3)"},
    {"SaveItem", MP, "Ctrl+S", "mnuSaveAs(4)"},
    {"CloseButton", MP, "Ctrl+W", "mpExit(16,1)"},
    {"ResetButton", MP, "Ctrl+Shift+R", "mpReset(18,1)"},
    {"VersionPanelsCloseButton", ABOUT, "Alt+З", "ClosePanelCallback(2,1)"},
};

// Presses and releases the keys as a keyboard sends them: a letter key carries its letter as
// text, in lower case without Shift (Qt's key code of a letter is its capital).
void Type(QWidget *w, const QKeySequence &keys) {
  const QKeyCombination combination = keys[0];
  const Qt::Key key = combination.key();
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  QString text;
  if (QChar::isLetter(char32_t(key)))
    text = QString(QChar(char16_t(key)));
  if (!(modifiers & Qt::ShiftModifier)) text = text.toLower();
  QTest::sendKeyEvent(QTest::Press, w, key, text, modifiers);
  QTest::sendKeyEvent(QTest::Release, w, key, text, modifiers);
}

class Keys : public Panels, public testing::WithParamInterface<KeyRow> {};

TEST_P(Keys, ReachTheirCallbackTypedAndThroughTheOperatorHelper) {
  const KeyRow &k = GetParam();
  Type(Activate(Handle(k.panel)), QKeySequence(tk::FromCp1251(k.keys)));
  EXPECT_EQ(Log(), Strings{k.call}) << "typed";

  cb::Clear();
  op::PressKey(Handle(k.panel), k.keys);
  EXPECT_EQ(Log(), Strings{k.call}) << "through op::PressKey";
}

INSTANTIATE_TEST_SUITE_P(Definition, Keys, testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Panels, AnAccessKeyShowsAsTheUnderlinedFirstLetter) {
  tk::Control *close = tk::FindControl(about_, about::CLOSE);
  EXPECT_EQ(static_cast<QAbstractButton *>(close->widget)->text(), QString::fromUtf16(u"&Закрыть"));
}

TEST_F(Panels, NoControlHasTheFocusUntilGivenAndTabWalksTheDefinitionsOrderRound) {
  const std::pair<int, std::vector<int>> orders[] = {
      {MP, {mp::RANGE, mp::AUTOIMP, mp::AUTOZERO, mp::MODE, mp::Close, mp::SELFTEST, mp::RESET, mp::START}},
      {SI, {si::CLOSE, si::OK, si::LIST}},
      {ABOUT, {about::CLOSE}}};
  for (const auto &[panel, order] : orders) {
    SCOPED_TRACE(panel);
    QWidget *window = Activate(Handle(panel));
    EXPECT_EQ(FocusedControl(Handle(panel)), 0);
    std::vector<int> walked, expected = order;
    expected.push_back(order.front());
    for (size_t i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
      walked.push_back(FocusedControl(Handle(panel)));
    }
    EXPECT_EQ(walked, expected);
    HidePanel(Handle(panel));
  }
  EXPECT_EQ(Log(), Strings{});
}

TEST_F(Panels, TheFocusedControlIsFramedClearly) {
  Activate(mp_);
  for (int control : {mp::RANGE, mp::AUTOIMP, mp::START}) {
    QWidget *w = WidgetOf(mp_, control);
    w->setFocus(Qt::TabFocusReason);
    auto *mark = tk::FindPanel(mp_)->content->findChild<QWidget *>(QStringLiteral("dmmFocusMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible()) << control;
    EXPECT_TRUE(mark->geometry().contains(w->geometry())) << control;
    EXPECT_GT(mark->geometry().width(), w->width()) << control;
  }
}

TEST_F(Panels, EnterAndSpacePressTheFocusedButtonOrTheDialogsDefaultEscClosesTheDialogPanelsOnly) {
  struct Case {
    int panel, control;  // 0: no control has the focus
    Qt::Key key;
    Strings log;
  };
  const Case cases[] = {
      {MP, mp::SELFTEST, Qt::Key_Return, {"mpSelftest(17,1)"}},
      {MP, mp::RESET, Qt::Key_Enter, {"mpReset(18,1)"}},
      {MP, mp::RESET, Qt::Key_Space, {"mpReset(18,1)"}},
      {MP, mp::START, Qt::Key_Return, {"mpStart(21,2)"}},
      {SI, si::OK, Qt::Key_Return, {"SI_ok(3,1)"}},
      {SI, 0, Qt::Key_Return, {"SI_ok(3,1)"}},
      {SI, 0, Qt::Key_Enter, {"SI_ok(3,1)"}},
      {SI, si::CLOSE, Qt::Key_Return, {"ClosePanelCallback(2,1)"}},
      {SI, si::LIST, Qt::Key_Return, {"SelList(4,1)"}},
      {ABOUT, 0, Qt::Key_Return, {}},
      {MP, 0, Qt::Key_Return, {}},
      {SI, 0, Qt::Key_Escape, {"ClosePanelCallback(2,1)"}},
      {SI, si::LIST, Qt::Key_Escape, {"ClosePanelCallback(2,1)"}},
      {ABOUT, 0, Qt::Key_Escape, {"ClosePanelCallback(2,1)"}},
      {MP, 0, Qt::Key_Escape, {}},
      {MP, mp::MODE, Qt::Key_Escape, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel << "/" << c.control << "/" << c.key);
    QWidget *target = Activate(Handle(c.panel));
    if (c.control) {
      target = WidgetOf(Handle(c.panel), c.control);
      target->setFocus(Qt::TabFocusReason);
    }
    cb::Clear();
    QTest::keyClick(target, c.key);
    EXPECT_EQ(Log(), c.log);
    HidePanel(Handle(c.panel));
  }
}

TEST_F(Panels, F10OpensTheMenuBarsFirstMenu) {
  QWidget *window = Activate(mp_);
  QTest::keyClick(window, Qt::Key_F10);
  QMenuBar *bar = tk::FindMenuBar(bar_)->bar;
  QMenu *file = tk::FindMenuBar(bar_)->menus[menu::FILE];
  EXPECT_EQ(bar->activeAction(), file->menuAction());
  EXPECT_TRUE(file->isVisible());
  file->close();
  EXPECT_EQ(Log(), Strings{});
}

TEST_F(Panels, TheWheelTurnsARingOnlyWhileItHasTheFocus) {
  struct Case {
    int ring;
    bool focused;
    int shownAfter;  // the item shown after one notch down
    Strings log;
  };
  const Case cases[] = {{mp::MODE, false, 2, {}},
                        {mp::RANGE, false, 0, {}},
                        {mp::AUTOZERO, false, 1, {}},
                        {mp::MODE, true, 3, {"mpMeasMode(11,2)"}},
                        {mp::RANGE, true, 1, {"mpRange(6,2)"}}};
  Activate(mp_);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.ring << (c.focused ? " focused" : " unfocused"));
    tk::FindPanel(mp_)->window->setFocus();
    auto *ring = static_cast<QComboBox *>(WidgetOf(mp_, c.ring));
    if (c.focused) ring->setFocus(Qt::TabFocusReason);
    cb::Clear();
    TurnWheel(ring, 1);
    EXPECT_EQ(ring->currentIndex(), c.shownAfter);
    EXPECT_EQ(tk::FindControl(mp_, c.ring)->shown, c.shownAfter);
    EXPECT_EQ(ring->hasFocus(), c.focused);
    EXPECT_EQ(Log(), c.log);
  }
}

}  // namespace
