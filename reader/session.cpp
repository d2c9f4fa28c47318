// The driver session of dmm-read: opened as the panel opens it (identity query and reset),
// the settings of the command line sent and checked, closed at the end.
#include <string>

#include "app/shared/shared.h"
#include "measurement/range_calls.h"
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

// In the panel's order: function, range, input impedance, autozero.
const Setting SETTINGS[] = {
    {"выбор функции", SendFunction},
    {"выбор предела", SendRange},
    {"режим АВИ", SendAutoimp},
    {"режим АПН", SendAutozero},
};

}  // namespace

int OpenInstrument(const char *desc) {
  vi = 0;
  ViStatus st = vxm_init(desc, VI_TRUE, VI_TRUE, &vi);
  if (st != VI_SUCCESS) {
    std::string where = std::string("открытие ") + desc + ": ";
    if (vi == 0) {
      Complain(where + "не открыт сеанс работы с инструментом: " + DriverText(0, st));
      return EXIT_INSTRUMENT;
    }
    Complain(where + DriverText(vi, st));
    if (st < 0 || st == VXM_WARN_RESET_FAILED) {
      vi = 0;  // the driver has closed that session already
      return EXIT_INSTRUMENT;
    }
  }
  for (const Setting &s : SETTINGS) {
    st = s.send();
    if (st < 0) {
      Complain(std::string(s.what) + ": " + DriverText(vi, st));
      CloseInstrument();
      return EXIT_INSTRUMENT;
    }
  }
  return EXIT_DONE;
}

void CloseInstrument(void) {
  if (vi == 0) return;
  ViStatus st = vxm_close(vi);
  if (st < 0) Complain("закрытие сеанса: " + DriverText(vi, st));
  vi = 0;
}
