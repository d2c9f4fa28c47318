// Logging stand-ins of the callbacks the definition binds.
#include "tests/ui/callback_log.h"

#include <map>

#include "ui/dmm_uir.h"

namespace cb {
namespace {
std::vector<Call> calls;                 // every call since the last Clear
std::function<void(const Call &)> hook;  // run inside each call
}  // namespace

std::vector<Call> &Calls() { return calls; }
void Clear() {
  calls.clear();
  hook = nullptr;
}
void OnCall(std::function<void(const Call &)> h) { hook = std::move(h); }
void Log(Call call) {
  calls.push_back(call);
  if (hook) hook(calls.back());
}

}  // namespace cb

#define CTRL(name)                                                              \
  int name(int panel, int control, int event, void *, int data1, int) {         \
    cb::Log({#name, panel, control, event, data1, 0});                  \
    return 0;                                                                   \
  }
#define MENU(name)                                                              \
  void name(int bar, int item, void *, int panel) {                             \
    cb::Log({#name, bar, item, -1, 0, panel});                          \
  }

CTRL(mpExit)
CTRL(SI_ok)
CTRL(SelList)
CTRL(ClosePanelCallback)
CTRL(mpMeasMode)
CTRL(mpRange)
CTRL(mpAutoZero)
CTRL(mpAutoImp)
CTRL(mpStart)
CTRL(mpSelftest)
CTRL(mpReset)
MENU(mnuExit)
MENU(mnuSelectInstr)
MENU(mnuMainPanel)
MENU(mnuStart)
MENU(mnuStop)
MENU(mnuSingleStart)
MENU(mnuCycleStart)
MENU(mnuSelftest)
MENU(mnuReset)
MENU(mnuPanelhelp)
MENU(mnuAbout)
MENU(mnuFileOpen)
MENU(mnuSaveAs)

namespace cb {
void *Address(const std::string &name) {
  static const std::map<std::string, void *> byName = {
      {"mpExit", (void *)&mpExit},
      {"SI_ok", (void *)&SI_ok},
      {"SelList", (void *)&SelList},
      {"ClosePanelCallback", (void *)&ClosePanelCallback},
      {"mpMeasMode", (void *)&mpMeasMode},
      {"mpRange", (void *)&mpRange},
      {"mpAutoZero", (void *)&mpAutoZero},
      {"mpAutoImp", (void *)&mpAutoImp},
      {"mpStart", (void *)&mpStart},
      {"mpSelftest", (void *)&mpSelftest},
      {"mpReset", (void *)&mpReset},
      {"mnuExit", (void *)&mnuExit},
      {"mnuSelectInstr", (void *)&mnuSelectInstr},
      {"mnuMainPanel", (void *)&mnuMainPanel},
      {"mnuStart", (void *)&mnuStart},
      {"mnuStop", (void *)&mnuStop},
      {"mnuSingleStart", (void *)&mnuSingleStart},
      {"mnuCycleStart", (void *)&mnuCycleStart},
      {"mnuSelftest", (void *)&mnuSelftest},
      {"mnuReset", (void *)&mnuReset},
      {"mnuPanelhelp", (void *)&mnuPanelhelp},
      {"mnuAbout", (void *)&mnuAbout},
      {"mnuFileOpen", (void *)&mnuFileOpen},
      {"mnuSaveAs", (void *)&mnuSaveAs},
  };
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}
}  // namespace cb
