// Shortcut keys typed on the active panel, through Qt's own key dispatch.
#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QtTest/QTest>

#include "tests/ui/panel_fixture.h"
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

TEST_F(Panels, TypedShortcutsReachTheirItemsAndButtons) {
  struct Key {
    int panel;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key keys[] = {{MP, Qt::Key_O, Qt::ControlModifier},
                      {MP, Qt::Key_S, Qt::ControlModifier},
                      {MP, Qt::Key_W, Qt::ControlModifier},
                      {MP, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier}};
  for (const Key &k : keys) QTest::keyClick(Activate(Handle(k.panel)), k.key, k.modifiers);
  EXPECT_EQ(Log(), (Strings{"mnuFileOpen(3)", "mnuSaveAs(4)", "mpExit(16,1)", "mpReset(18,1)"}));
}

TEST_F(Panels, TheAccessKeyOfTheVersionPanelsCloseButtonPressesIt) {
  QWidget *about = Activate(about_);
  const Qt::Key ze = Qt::Key(QChar(u'З').unicode());  // Qt's key code of a letter is its capital
  QTest::sendKeyEvent(QTest::Press, about, ze, QString(QChar(u'з')), Qt::AltModifier);
  QTest::sendKeyEvent(QTest::Release, about, ze, QString(QChar(u'з')), Qt::AltModifier);
  EXPECT_EQ(Log(), Strings{"ClosePanelCallback(2,1)"});
}

}  // namespace
