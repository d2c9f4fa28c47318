// Entry points of the multimeter driver: argument checks, session lookup, and the SCPI
// sequences behind each of the 17 functions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "platform/vxm/messages.h"
#include "platform/vxm/models.h"
#include "platform/vxm/protocol.h"
#include "platform/vxm/replies.h"
#include "platform/vxm/sessions.h"

using namespace vxm;

namespace {

constexpr ViUInt32 TIMEOUT_MS = 2000;
// A self-test takes the instrument seconds; a normal timeout would cut it short.
constexpr ViUInt32 SELF_TEST_TIMEOUT_MS = 30000;
constexpr size_t TEXT_SIZE = 256;
constexpr double OVERLOAD = 9.9e37;

// The driver's own resource manager, opened on first use and kept for the process.
ViSession resourceManager = VI_NULL;

ViStatus OpenResourceManager() {
  if (resourceManager != VI_NULL) return VI_SUCCESS;
  ViSession rm = VI_NULL;
  ViStatus st = viOpenDefaultRM(&rm);
  if (st < 0) return st;
  resourceManager = rm;
  return VI_SUCCESS;
}

void CopyText(ViChar *dest, const char *text) { std::snprintf(dest, TEXT_SIZE, "%s", text); }

bool IsFlag(ViInt16 value) { return value == 0 || value == 1; }

ViStatus Lookup(ViSession vi, Session **session) {
  *session = FindOpenSession(vi);
  return *session ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

// *IDN? answers "maker,model,serial,firmware"; keeps the model and firmware in the session.
ViStatus AskIdentity(Session &session, bool *accepted) {
  char identity[RESPONSE_SIZE];
  ViStatus st = Ask(session, "*IDN?", identity, sizeof identity);
  if (st < 0) return st;
  char copy[RESPONSE_SIZE];
  CopyText(copy, identity);
  Identity fields{};
  if (!ParseIdentity(copy, &fields) || std::strlen(fields.firmware) >= sizeof session.firmware)
    return RefuseReply(session, "*IDN?", identity, std::strlen(identity));
  session.model = ModelByName(fields.model);
  *accepted = session.model != nullptr;
  if (!*accepted) {
    SetDetail(session, VI_ERROR_FAIL_ID_QUERY, identity);
    return VI_SUCCESS;
  }
  std::snprintf(session.firmware, sizeof session.firmware, "%s", fields.firmware);
  return VI_SUCCESS;
}

ViStatus CheckIdentity(Session &session) {
  bool accepted = false;
  ViStatus st = AskIdentity(session, &accepted);
  if (st < 0) return st;
  if (!accepted) return VI_ERROR_FAIL_ID_QUERY;
  if (!IsKnownFirmware(session.firmware)) {
    SetDetail(session, VXM_WARN_UNKNOWN_REVISION, session.firmware);
    return VXM_WARN_UNKNOWN_REVISION;
  }
  return VI_SUCCESS;
}

// Clears stale errors first, so that the check after *RST judges the reset alone.
ViStatus ResetInstrument(Session &session) {
  ViStatus st = Write(session.vi, "*CLS");
  if (st < 0) return st;
  return Command(session, "*RST");
}

ViStatus SetUpSession(Session &session, ViBoolean idQuery, ViBoolean reset) {
  ViStatus st = viSetAttribute(session.vi, VI_ATTR_TMO_VALUE, TIMEOUT_MS);
  if (st >= 0) st = viSetAttribute(session.vi, VI_ATTR_TERMCHAR, '\n');
  if (st >= 0) st = viSetAttribute(session.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  if (st < 0) return st;
  ViStatus result = VI_SUCCESS;
  if (idQuery) {
    result = CheckIdentity(session);
    if (result < 0) return result;
  }
  if (reset) {
    st = ResetInstrument(session);
    if (st < 0) {
      const char *why = st == VXM_ERROR_INSTRUMENT ? session.detail : StatusText(st);
      char detail[sizeof session.detail];
      std::snprintf(detail, sizeof detail, "%s", why ? why : "");
      SetDetail(session, VXM_WARN_RESET_FAILED, detail);
      return VXM_WARN_RESET_FAILED;
    }
  }
  return result;
}

ViStatus SetRange(ViSession vi, ViInt16 code, ViInt16 autoRange, ViReal64 range) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!IsFlag(autoRange)) return VI_ERROR_PARAMETER2;
  if (!autoRange && (!std::isfinite(range) || range < 0)) return VI_ERROR_PARAMETER3;
  const Function &function = *FunctionByCode(code);
  char command[96];
  if (autoRange) {
    std::snprintf(command, sizeof command, "%s:RANG:AUTO ON", function.sense);
    return Command(*session, command);
  }
  std::snprintf(command, sizeof command, "%s:RANG:AUTO OFF", function.sense);
  st = Write(vi, command);
  if (st < 0) return st;
  char value[32];
  FormatNumber(ClampToLargestRange(function, range), value, sizeof value);
  std::snprintf(command, sizeof command, "%s:RANG %s", function.sense, value);
  return Command(*session, command);
}

ViStatus SetSwitch(ViSession vi, const char *setting, ViInt16 state) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!IsFlag(state)) return VI_ERROR_PARAMETER2;
  char command[64];
  std::snprintf(command, sizeof command, "%s %s", setting, state ? "ON" : "OFF");
  return Command(*session, command);
}

ViStatus AskSwitch(ViSession vi, const char *query, ViInt16 *state) {
  if (state) *state = 0;
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!state) return VI_ERROR_PARAMETER2;
  return AskBool(*session, query, state);
}

}  // namespace

VXM_API ViStatus vxm_init(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset,
                          ViSession *vi) {
  if (!vi) return VI_ERROR_PARAMETER4;
  *vi = VI_NULL;
  if (!resourceName) return VI_ERROR_PARAMETER1;
  if (idQuery > 1) return VI_ERROR_PARAMETER2;
  if (reset > 1) return VI_ERROR_PARAMETER3;
  ViStatus st = OpenResourceManager();
  if (st < 0) return st;
  ViSession opened = VI_NULL;
  st = viOpen(resourceManager, resourceName, VI_NO_LOCK, 0, &opened);
  if (st < 0) {
    if (opened != VI_NULL) viClose(opened);
    return st;
  }
  Session *session = ClaimSession(opened);
  if (!session) {
    viClose(opened);
    return VI_ERROR_ALLOC;
  }
  *vi = opened;
  st = SetUpSession(*session, idQuery, reset);
  // The caller abandons a failed session without vxm_close: close it here. The number
  // stays in *vi so that vxm_error_message can still explain the failure.
  if (st < 0 || st == VXM_WARN_RESET_FAILED) {
    viClose(opened);
    ReleaseSession(*session);
  }
  return st;
}

VXM_API ViStatus vxm_close(ViSession vi) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  ReleaseSession(*session);
  return viClose(vi);
}

VXM_API ViStatus vxm_error_message(ViSession vi, ViStatus status, ViChar message[256]) {
  if (!message) return VI_ERROR_PARAMETER3;
  const char *text = StatusText(status);
  if (!text) {
    std::snprintf(message, TEXT_SIZE, "Неизвестный код состояния 0x%08X",
                  static_cast<unsigned>(status));
    return VI_WARN_UNKNOWN_STATUS;
  }
  const Session *session = FindAnySession(vi);
  if (session && session->detailStatus == status && session->detail[0] != '\0')
    std::snprintf(message, TEXT_SIZE, "%s: %s", text, session->detail);
  else
    CopyText(message, text);
  return VI_SUCCESS;
}

VXM_API ViStatus vxm_reset(ViSession vi) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  return ResetInstrument(*session);
}

VXM_API ViStatus vxm_self_test(ViSession vi, ViInt16 *result, ViChar message[256]) {
  if (result) *result = 0;
  if (message) message[0] = '\0';
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!result) return VI_ERROR_PARAMETER2;
  if (!message) return VI_ERROR_PARAMETER3;
  st = viSetAttribute(vi, VI_ATTR_TMO_VALUE, SELF_TEST_TIMEOUT_MS);
  long code = 0;
  if (st >= 0) st = AskInteger(*session, "*TST?", -32768, 32767, &code);
  ViStatus restored = viSetAttribute(vi, VI_ATTR_TMO_VALUE, TIMEOUT_MS);
  if (st >= 0 && restored < 0) st = restored;
  if (st < 0) {
    const char *why = StatusText(st);
    std::snprintf(message, TEXT_SIZE, "Самоконтроль не выполнен: %s", why ? why : "");
    return st;
  }
  *result = static_cast<ViInt16>(code);
  if (code == 0)
    CopyText(message, "Самоконтроль пройден");
  else
    std::snprintf(message, TEXT_SIZE, "Самоконтроль не пройден: код неисправности %ld", code);
  return VI_SUCCESS;
}

VXM_API ViStatus vxm_revision_query(ViSession vi, ViChar driverRevision[256],
                                    ViChar instrumentRevision[256]) {
  if (driverRevision) driverRevision[0] = '\0';
  if (instrumentRevision) instrumentRevision[0] = '\0';
  if (!driverRevision) return VI_ERROR_PARAMETER2;
  if (!instrumentRevision) return VI_ERROR_PARAMETER3;
  CopyText(driverRevision, DRIVER_REVISION);
  if (vi == VI_NULL) return VXM_WARN_NO_INSTRUMENT;
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  // Without the identity check at init the firmware is asked for now.
  if (session->firmware[0] == '\0') {
    bool accepted = false;
    st = AskIdentity(*session, &accepted);
    if (st < 0) return st;
    if (!accepted) return VI_ERROR_FAIL_ID_QUERY;
  }
  CopyText(instrumentRevision, session->firmware);
  return VI_SUCCESS;
}

VXM_API ViStatus vxm_configure(ViSession vi, ViInt16 function) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  const Function *f = FunctionByCode(function);
  if (!f || !f->configure) return VI_ERROR_PARAMETER2;
  return Command(*session, f->configure);
}

VXM_API ViStatus vxm_conf_Q(ViSession vi, ViInt16 *function, ViInt16 *autoRange,
                            ViReal64 *range) {
  if (function) *function = 0;
  if (autoRange) *autoRange = 0;
  if (range) *range = 0;
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!function) return VI_ERROR_PARAMETER2;
  if (!autoRange) return VI_ERROR_PARAMETER3;
  if (!range) return VI_ERROR_PARAMETER4;
  // The answer reads "VOLT +1.000000E+01,+3.000000E-06": function, range, resolution.
  char answer[RESPONSE_SIZE];
  st = Ask(*session, "CONF?", answer, sizeof answer);
  if (st < 0) return st;
  Configuration reported{};
  if (!ParseConfiguration(answer, &reported) ||
      !MayReport(session->model, reported.name, reported.nameLength))
    return RefuseReply(*session, "CONF?", answer, std::strlen(answer));
  const Function *f = FunctionByReportedName(reported.name, reported.nameLength);
  if (!f) {
    // A function of the instrument that the driver does not know: reported as such, with no range.
    *function = VXM_FUNC_OTHER;
    return VI_SUCCESS;
  }
  if (!reported.hasRange || !IsInstrumentRange(*f, reported.range))
    return RefuseReply(*session, "CONF?", answer, std::strlen(answer));
  ViInt16 isAuto = 0;
  if (f->sense) {
    char query[64];
    std::snprintf(query, sizeof query, "%s:RANG:AUTO?", f->sense);
    st = AskBool(*session, query, &isAuto);
    if (st < 0) return st;
  }
  *function = f->code;
  *autoRange = isAuto;
  *range = reported.range;
  return VI_SUCCESS;
}

VXM_API ViStatus vxm_voltDcRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return SetRange(vi, VXM_FUNC_VDC, autoRange, range);
}

VXM_API ViStatus vxm_currDcRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return SetRange(vi, VXM_FUNC_IDC, autoRange, range);
}

VXM_API ViStatus vxm_resRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return SetRange(vi, VXM_FUNC_RES, autoRange, range);
}

VXM_API ViStatus vxm_fresRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return SetRange(vi, VXM_FUNC_FRES, autoRange, range);
}

VXM_API ViStatus vxm_calZeroAuto(ViSession vi, ViInt16 state) {
  return SetSwitch(vi, "CAL:ZERO:AUTO", state);
}

VXM_API ViStatus vxm_inpImpAuto(ViSession vi, ViInt16 state) {
  return SetSwitch(vi, "INP:IMP:AUTO", state);
}

VXM_API ViStatus vxm_calZeroAuto_Q(ViSession vi, ViInt16 *state) {
  return AskSwitch(vi, "CAL:ZERO:AUTO?", state);
}

VXM_API ViStatus vxm_inpImpAuto_Q(ViSession vi, ViInt16 *state) {
  return AskSwitch(vi, "INP:IMP:AUTO?", state);
}

VXM_API ViStatus vxm_read_Q(ViSession vi, ViInt32 *overloaded, ViReal64 *reading) {
  if (overloaded) *overloaded = 0;
  if (reading) *reading = 0;
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!overloaded) return VI_ERROR_PARAMETER2;
  if (!reading) return VI_ERROR_PARAMETER3;
  double value = 0;
  st = AskNumber(*session, "READ?", OVERLOAD, &value);
  if (st < 0) return st;
  *reading = value;
  if (std::fabs(value) >= OVERLOAD) {
    *overloaded = 1;
    return VXM_WARN_OVERLOAD;
  }
  return VI_SUCCESS;
}
