// The selection and version panels are dialogs of the main panel: kept above it by the
// window system, placed by their inside, and left whole when the main panel goes first.
#include <QMainWindow>
#include <QWindow>

#include "tests/ui/panel_fixture.h"
#include "ui/qt/registry.h"

namespace {

TEST_F(Panels, TheSelectionAndVersionPanelsStayAboveTheMainPanel) {
  DisplayPanel(mp_);
  QWindow *main = tk::FindPanel(mp_)->window->windowHandle();
  for (int dialog : {si_, about_}) {
    tk::Panel *p = tk::FindPanel(dialog);
    SCOPED_TRACE(p->def->name);
    DisplayPanel(dialog);
    EXPECT_EQ(p->window->windowHandle()->transientParent(), main);
    EXPECT_EQ(p->window->windowType(), Qt::Dialog);
    EXPECT_EQ(p->window->geometry().topLeft(), QPoint(p->def->screenX, p->def->screenY));
    HidePanel(dialog);
  }
  EXPECT_EQ(tk::FindPanel(mp_)->window->windowType(), Qt::Window);
  EXPECT_EQ(main->transientParent(), nullptr);
}

TEST_F(Panels, TheDialogsOutliveADiscardedMainPanel) {
  DisplayPanel(mp_);
  DisplayPanel(si_);
  HidePanel(si_);
  EXPECT_EQ(DiscardPanel(mp_), 0);
  EXPECT_EQ(DisplayPanel(si_), 0);
  EXPECT_TRUE(tk::FindPanel(si_)->window->isVisible());
  EXPECT_EQ(tk::FindPanel(si_)->window->geometry().topLeft(), QPoint(12, 112));
  EXPECT_EQ(DiscardPanel(si_), 0);
}

}  // namespace
