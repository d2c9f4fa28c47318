// The program's main function: start-up, the selection wait, the event loop and shut-down.
#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "platform/vxm/vxm.h"
#include "measurement/measurement.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

constexpr const char *DEMO_TITLE = "VK-9";
constexpr const char *DEMO_QUESTION =
    "Инструмент не найден.\nЗапустить управляющую панель  в демо-режиме?";

// The panels in the order they are loaded, each into its handle.
struct PanelLoad {
  int resourceId;
  int32_t *handle;
};
const PanelLoad PANEL_LOADS[] = {{MP, &mainPanel}, {SI, &selectPanel}, {ABOUT, &aboutPanel}};

bool LoadPanels() {
  for (const PanelLoad &load : PANEL_LOADS) {
    *load.handle = LoadPanel(0, UIR_FILE, load.resourceId);
    if (*load.handle < 0) return false;
  }
  return true;
}

// Opens the single listed instrument at once; several are offered in SI.
void StartSelection() {
  int32_t listed = SetListInstrs();
  if (listed == 1) SetCurInstr();
  if (listed >= 2) DisplayPanel(selectPanel);
}

// Pumps events until SI is hidden: at least one pass, no pause, exit requests left for the loop.
void WaitForSelection() {
  int visible;
  do {
    ProcessSystemEvents();
    visible = 0;  // a panel that cannot be asked counts as hidden
    GetPanelAttribute(selectPanel, ATTR_VISIBLE, &visible);
  } while (visible != 0);
}

void EventLoop() {
  while (FlagExit == 0)
    if (!EventLoopPass()) std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_PAUSE_MS));
}

void ShutDown() {
  if (vi != 0) vxm_close(vi);
  DiscardPanel(aboutPanel);
  DiscardPanel(selectPanel);
  DiscardPanel(mainPanel);
}

}  // namespace

bool EventLoopPass() {
  ProcessSystemEvents();
  if (Run == 0) return false;
  mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0);
  return true;
}

int WinMain(void *, void *, char *, int) {
  if (!LoadPanels()) return -1;
  menuBar = GetPanelMenuBar(mainPanel);

  if (FindVISAinstruments() <= 0 && ConfirmPopup(DEMO_TITLE, DEMO_QUESTION) == 0) return -1;

  // Discovery leaves its last, already closed, VISA session here.
  vi = 0;
  DisplayPanel(mainPanel);
  StartSelection();
  WaitForSelection();

  if (vi != 0) {
    GetMPstate();
    SetDMMstate();
  }

  EventLoop();
  ShutDown();
  return 0;
}
