// Maintenance commands: reset, self-test, the version panel and the help.
#include <cstdio>
#include <cstring>

#include "app/shared/shared.h"
#include "platform/vxm/vxm.h"
#include "measurement/measurement.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

char selfTestMsg[256] = "";
char drvRev[256] = "";
char instrRev[256] = "";

namespace {
constexpr int VERSION_FIELD_LENGTH = 64;  // characters the version fields of ABOUT hold
}

void mnuReset(int, int, void *, int) {
  Run = 0;
  // Without a session nothing is sent, and a failure left in status by an earlier
  // command is not this reset's to report.
  if (vi != 0) {
    status = vxm_reset(vi);
    // A failure is reported; a warning ends the command silently.
    if (CheckErr() != 0) return;
  }
  Range = 0;
  Mode = MODE_U;
  Autozero = 0;
  Autoimp = 0;
  SetMPstate();
  SetDMMstate();
}

int mpReset(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) mnuReset(0, 0, nullptr, 0);
  return 0;
}

void mnuSelftest(int, int, void *, int) {
  ViInt16 code = 0;
  SetMouseCursor(CURSOR_BUSY);
  SetCtrlAttribute(mainPanel, mp::SELFTEST, ATTR_LABEL_TEXT, "ждите...");
  if (vi != 0) {
    status = vxm_self_test(vi, &code, selfTestMsg);
    selfTestMsg[sizeof selfTestMsg - 1] = '\0';
  }
  SetCtrlAttribute(mainPanel, mp::SELFTEST, ATTR_LABEL_TEXT, "Самоконтроль");
  SetMouseCursor(CURSOR_RESTORE);
  // Without a session and no self-test made before, the box says why it has no result
  // instead of showing no text.
  const bool nothingToShow = vi == 0 && selfTestMsg[0] == '\0';
  MessagePopup(TitleMsg, nothingToShow ? "Самоконтроль не выполнен: нет сеанса с прибором" : selfTestMsg);
}

int mpSelftest(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) mnuSelftest(0, 0, nullptr, 0);
  return 0;
}

void mnuAbout(int, int, void *, int) {
  // Asked also without a session: the driver knows its own revision.
  if (vxm_revision_query(vi, drvRev, instrRev) < 0)
    std::snprintf(drvRev, sizeof drvRev, "%s", "???");
  drvRev[sizeof drvRev - 1] = '\0';
  instrRev[sizeof instrRev - 1] = '\0';
  // The field holds 64 characters; a longer revision is cut rather than refused, which
  // would leave the previous text standing.
  char shown[VERSION_FIELD_LENGTH + 1] = {};
  std::memcpy(shown, drvRev, strnlen(drvRev, VERSION_FIELD_LENGTH));
  SetCtrlVal(aboutPanel, about::DRVR_VERSION, shown);
  SetCtrlVal(aboutPanel, about::SOFT_VERSION, SOFT_VERSION_TEXT);
  DisplayPanel(aboutPanel);
}

void mnuPanelhelp(int, int, void *, int) {
  // The result is not looked at: a missing file shows nothing, a missing viewer the toolkit
  // tells the operator of itself.
  ShowHtmlHelp(HELP_FILE, 0, nullptr);
}
