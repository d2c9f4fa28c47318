// Panel set-up for tests of the program's logic.
#include "tests/support/panels.h"

#include "app/app.h"
#include "app/shared/shared.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

bool LoadProgramPanels() {
  mainPanel = LoadPanel(0, UIR_FILE, MP);
  selectPanel = LoadPanel(0, UIR_FILE, SI);
  aboutPanel = LoadPanel(0, UIR_FILE, ABOUT);
  if (mainPanel < 0 || selectPanel < 0 || aboutPanel < 0) return false;
  menuBar = GetPanelMenuBar(mainPanel);
  return menuBar > 0;
}

void DiscardProgramPanels() {
  if (aboutPanel > 0) DiscardPanel(aboutPanel);
  if (selectPanel > 0) DiscardPanel(selectPanel);
  if (mainPanel > 0) DiscardPanel(mainPanel);
  mainPanel = selectPanel = aboutPanel = menuBar = 0;
}
