// Callbacks of the selection panel SI and the instrument menu.
#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

int SI_ok(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetCurInstr();
  HidePanel(selectPanel);
  return 0;
}

int SelList(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT || event == EVENT_LEFT_DOUBLE_CLICK) SetCurInstr();
  return 0;
}

int ClosePanelCallback(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) HidePanel(panel);
  return 0;
}

void mnuSelectInstr(int, int, void *, int) {
  SetListInstrs();
  DisplayPanel(selectPanel);
}

void mnuMainPanel(int, int, void *, int) {
  HidePanel(selectPanel);
  HidePanel(aboutPanel);
  SetActivePanel(mainPanel);
}
