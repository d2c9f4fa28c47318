// The driver session of dmm-read: opened without I/O and locked for the run, then the
// instrument identified and reset as the panel does, the settings of the command line sent
// and checked, closed at the end.
#include <string>

#include "app/shared/shared.h"
#include "measurement/range_calls.h"
#include "platform/visa/visa.h"
#include "platform/vxm/vxm.h"
#include "reader/reader.h"

namespace {

// One step to take: what it is, for the message (none: the opening's own), and its call.
struct Setting {
  const char *what;
  ViStatus (*send)(void);
};

// The identity query of the driver's init, made here under the lock: the revision query
// identifies an instrument that init was told not to ask.
ViStatus SendIdentity(void) {
  ViChar driver[256], instrument[256];
  return vxm_revision_query(vi, driver, instrument);
}
ViStatus SendReset(void) { return vxm_reset(vi); }

ViStatus SendFunction(void) { return vxm_configure(vi, options.function->code); }
ViStatus SendRange(void) {
  return RangeCallOf(options.function->code)(vi, options.range == 0 ? 1 : 0, options.range);
}
ViStatus SendAutoimp(void) { return vxm_inpImpAuto(vi, options.autoimp); }
ViStatus SendAutozero(void) { return vxm_calZeroAuto(vi, options.autozero); }
// Held until the session closes, so that no other session changes the settings meanwhile.
// Not waited for: VISA's timeout of a lock asked with none means another session holds it.
ViStatus SendLock(void) {
  if (options.noLock) return VI_SUCCESS;
  ViStatus st = viLock(vi, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL);
  return st == VI_ERROR_TMO ? VI_ERROR_RSRC_LOCKED : st;
}
ViStatus SendTimeout(void) {
  return options.timeoutMs == 0 ? VI_SUCCESS : viSetAttribute(vi, VI_ATTR_TMO_VALUE, options.timeoutMs);
}

// The lock first, before any I/O, so that two sessions opening at once never interleave
// their identity queries and resets; then the identity query and the reset, the timeout,
// and the settings in the panel's order: function, range, input impedance, autozero.
const Setting SETTINGS[] = {
    {"блокировка прибора (--no-lock: без неё)", SendLock},
    {nullptr, SendIdentity},
    {nullptr, SendReset},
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
  ViStatus st = vxm_init(desc, VI_FALSE, VI_FALSE, &vi);
  if (st < 0) {
    if (vi == 0) {
      ComplainStatus(where + ": не открыт сеанс работы с инструментом", 0, st);
    } else {
      ComplainStatus(where, vi, st);
      vi = 0;  // the driver has closed that session already
    }
    return EXIT_INSTRUMENT;
  }
  for (const Setting &s : SETTINGS) {
    st = s.send();
    if (st < 0) {
      // A lock held elsewhere is named the same way whichever step met it.
      const std::string what = st == VI_ERROR_RSRC_LOCKED ? where + ": " + LOCKED : s.what ? s.what : where;
      ComplainStatus(what, st == VI_ERROR_RSRC_LOCKED ? 0 : vi, st);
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
