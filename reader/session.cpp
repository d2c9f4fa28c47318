// The driver session of dmm-read: opened as the panel opens it (identity query and reset),
// locked for the run, the settings of the command line sent and checked, closed at the end.
#include <string>

#include "app/shared/shared.h"
#include "measurement/range_calls.h"
#include "platform/visa/visa.h"
#include "platform/vxm/vxm.h"
#include "reader/reader.h"

namespace {

// One setting to send: what it is, for the message, and the call that sends it.
struct Setting {
  const char *what;
  ViStatus (*send)(void);
};

ViStatus SendFunction(void) { return vxm_configure(vi, options.function->code); }
ViStatus SendRange(void) {
  return RangeCallOf(options.function->code)(vi, options.range == 0 ? 1 : 0, options.range);
}
ViStatus SendAutoimp(void) { return vxm_inpImpAuto(vi, options.autoimp); }
ViStatus SendAutozero(void) { return vxm_calZeroAuto(vi, options.autozero); }
// Held until the session closes, so that no other session changes the settings meanwhile.
ViStatus SendLock(void) {
  return options.noLock ? VI_SUCCESS : viLock(vi, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL);
}
ViStatus SendTimeout(void) {
  return options.timeoutMs == 0 ? VI_SUCCESS : viSetAttribute(vi, VI_ATTR_TMO_VALUE, options.timeoutMs);
}

// The lock and the timeout first; then the settings in the panel's order: function,
// range, input impedance, autozero.
const Setting SETTINGS[] = {
    {"блокировка прибора (--no-lock: без неё)", SendLock},
    {"тайм-аут сеанса", SendTimeout},
    {"выбор функции", SendFunction},
    {"выбор предела", SendRange},
    {"режим АВИ", SendAutoimp},
    {"режим АПН", SendAutozero},
};

const char LOCKED[] = "прибор заблокирован другим сеансом (другой dmm-read или панель)";

}  // namespace

int OpenInstrument(const char *desc) {
  vi = 0;
  const std::string where = std::string("открытие ") + desc;
  ViStatus st = vxm_init(desc, VI_TRUE, VI_TRUE, &vi);
  if (st == VI_ERROR_RSRC_LOCKED) {
    ComplainStatus(where + ": " + LOCKED, 0, st);
    vi = 0;
    return EXIT_INSTRUMENT;
  }
  if (st != VI_SUCCESS) {
    if (vi == 0) {
      ComplainStatus(where + ": не открыт сеанс работы с инструментом", 0, st);
      return EXIT_INSTRUMENT;
    }
    ComplainStatus(where, vi, st);
    if (st < 0 || st == VXM_WARN_RESET_FAILED) {
      vi = 0;  // the driver has closed that session already
      return EXIT_INSTRUMENT;
    }
  }
  for (const Setting &s : SETTINGS) {
    st = s.send();
    if (st < 0) {
      ComplainStatus(st == VI_ERROR_RSRC_LOCKED ? std::string(s.what) + ": " + LOCKED : s.what, vi, st);
      CloseInstrument();
      return EXIT_INSTRUMENT;
    }
  }
  return EXIT_DONE;
}

void CloseInstrument(void) {
  if (vi == 0) return;
  // Closing the session gives up its lock too.
  ViStatus st = vxm_close(vi);
  if (st < 0) ComplainStatus("закрытие сеанса", vi, st);
  vi = 0;
}
