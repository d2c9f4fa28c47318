// Entry points of the multimeter driver: each checks its arguments, clears its outputs and
// calls one talk routine; the routines run the SCPI sequences of the command set.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/vxm/vxm.h"
#include "platform/models/models.h"
#include "platform/visa/caught.h"
#include "platform/visa/visa.h"
#include "platform/vxm/commands.h"
#include "platform/vxm/function_names.h"
#include "platform/vxm/messages.h"
#include "platform/vxm/protocol.h"
#include "platform/vxm/replies.h"
#include "platform/vxm/state.h"

using namespace vxm;

namespace {

void CopyText(ViChar *dest, const char *text) { std::snprintf(dest, TEXT_SIZE, "%s", text); }

bool IsFlag(ViInt16 value) { return value == 0 || value == 1; }

ViStatus Lookup(ViSession vi, Session **session) {
  *session = FindOpenSession(vi);
  return *session ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

// *IDN? answers "maker,model,serial,firmware"; keeps the model and firmware in the session.
ViStatus AskIdentity(Session &session, bool *accepted) {
  char identity[RESPONSE_SIZE];
  ViStatus st = Ask(session, scpi::IDENTITY, identity, sizeof identity);
  if (st < 0) return st;
  char copy[RESPONSE_SIZE];
  CopyText(copy, identity);
  Identity fields{};
  if (!ParseIdentity(copy, &fields) || std::strlen(fields.firmware) >= sizeof session.firmware)
    return RefuseReply(session, scpi::IDENTITY, identity, std::strlen(identity));
  const models::Model *model = models::ByIdentity(fields.model);
  *accepted = model != nullptr;
  if (!*accepted) {
    SetDetail(session, VI_ERROR_FAIL_ID_QUERY, identity);
    return VI_SUCCESS;
  }
  session.model = model;
  std::snprintf(session.firmware, sizeof session.firmware, "%s", fields.firmware);
  return VI_SUCCESS;
}

ViStatus CheckIdentity(Session &session) {
  bool accepted = false;
  ViStatus st = AskIdentity(session, &accepted);
  if (st < 0) return st;
  if (!accepted) return VI_ERROR_FAIL_ID_QUERY;
  if (!models::KnowsFirmware(*session.model, session.firmware)) {
    SetDetail(session, VXM_WARN_UNKNOWN_REVISION, session.firmware);
    return VXM_WARN_UNKNOWN_REVISION;
  }
  return VI_SUCCESS;
}

// Clears stale errors first, so that the check after *RST judges the reset alone.
ViStatus ResetInstrument(Session &session) {
  ViStatus st = Write(session.vi, scpi::CLEAR_STATUS);
  if (st < 0) return st;
  return Command(session, scpi::RESET);
}

ViStatus SetUpSession(Session &session, ViBoolean idQuery, ViBoolean reset) {
  ViStatus st = viSetAttribute(session.vi, VI_ATTR_TMO_VALUE, session.model->timeoutMs);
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

// Opens the session, and closes it again when it cannot be used.
ViStatus OpenSession(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset, ViSession *vi) {
  ViSession rm = VI_NULL;
  ViStatus st = OpenResourceManager(&rm);
  if (st < 0) return st;
  ViSession opened = VI_NULL;
  st = viOpen(rm, resourceName, VI_NO_LOCK, 0, &opened);
  if (st < 0) {
    if (opened != VI_NULL) viClose(opened);
    return st;
  }
  // A library that reports success without a session gives nothing to talk to, and 0 would
  // read as "no instrument" to every later call.
  if (opened == VI_NULL) return VI_ERROR_INV_OBJECT;
  Session *session = ClaimSession(opened);
  if (!session) {
    viClose(opened);
    return VI_ERROR_ALLOC;
  }
  *vi = opened;
  try {
    st = SetUpSession(*session, idQuery, reset);
  } catch (...) {
    // Abandoned as any failed session is, before vxm_init turns the exception into a status.
    ReleaseSession(*session);
    viClose(opened);
    throw;
  }
  // The caller abandons a failed session without vxm_close: close it here. The number
  // stays in *vi so that vxm_error_message can still explain the failure.
  if (st < 0 || st == VXM_WARN_RESET_FAILED) {
    viClose(opened);
    ReleaseSession(*session);
  }
  return st;
}

// A self-test that could not be made says why in its message.
ViStatus NotDone(ViStatus st, ViChar *message) {
  const char *why = StatusText(st);
  std::snprintf(message, TEXT_SIZE, "Самоконтроль не выполнен: %s", why ? why : "");
  return st;
}

// *TST? under the self-test's own timeout, then the session's timeout again.
ViStatus SelfTest(Session &session, ViInt16 *result, ViChar *message) {
  ViStatus st = viSetAttribute(session.vi, VI_ATTR_TMO_VALUE, session.model->selfTestTimeoutMs);
  long code = 0;
  if (st >= 0) st = AskInteger(session, scpi::SELF_TEST, -32768, 32767, &code);
  ViStatus restored = viSetAttribute(session.vi, VI_ATTR_TMO_VALUE, session.model->timeoutMs);
  if (st >= 0 && restored < 0) st = restored;
  if (st < 0) return NotDone(st, message);
  *result = static_cast<ViInt16>(code);
  if (code == 0)
    CopyText(message, "Самоконтроль пройден");
  else
    std::snprintf(message, TEXT_SIZE, "Самоконтроль не пройден: код неисправности %ld", code);
  return VI_SUCCESS;
}

// The firmware of the identity; without the identity check at init it is asked for now.
ViStatus InstrumentRevision(Session &session, ViChar *revision) {
  if (session.firmware[0] == '\0') {
    bool accepted = false;
    ViStatus st = AskIdentity(session, &accepted);
    if (st < 0) return st;
    if (!accepted) return VI_ERROR_FAIL_ID_QUERY;
  }
  CopyText(revision, session.firmware);
  return VI_SUCCESS;
}

// The answer reads "VOLT +1.000000E+01,+1.000000E-05": function (in any SCPI spelling of
// it), range, resolution; the auto-range flag is asked of the function's own range.
ViStatus AskConfiguration(Session &session, ViInt16 *function, ViInt16 *autoRange, ViReal64 *range) {
  char answer[RESPONSE_SIZE];
  ViStatus st = Ask(session, scpi::CONFIGURATION, answer, sizeof answer);
  if (st < 0) return st;
  Configuration reported{};
  char name[FUNCTION_NAME_SIZE];
  if (!ParseConfiguration(answer, &reported) || !CanonicalFunctionName(reported.name, reported.nameLength, name) ||
      !models::MayReport(*session.model, name, std::strlen(name)))
    return RefuseReply(session, scpi::CONFIGURATION, answer, std::strlen(answer));
  const Function *f = FunctionByReportedName(name, std::strlen(name));
  if (!f) {
    // A function of the instrument that the driver does not select: reported as such, with
    // no range, so that the caller can select one it does.
    *function = VXM_FUNC_OTHER;
    return VI_SUCCESS;
  }
  if (!reported.hasRange || !IsInstrumentRange(*f, reported.range))
    return RefuseReply(session, scpi::CONFIGURATION, answer, std::strlen(answer));
  ViInt16 isAuto = 0;
  if (f->autoRange.query) {
    st = AskSwitch(session, f->autoRange, &isAuto);
    if (st < 0) return st;
  }
  *function = f->code;
  *autoRange = isAuto;
  *range = reported.range;
  return VI_SUCCESS;
}

// Auto range, or a fixed one: auto range off, then the range, the largest above it.
ViStatus SetRange(Session &session, const Function &function, ViInt16 autoRange, ViReal64 range) {
  if (autoRange) return SetSwitch(session, function.autoRange, true);
  ViStatus st = WriteSwitch(session.vi, function.autoRange, false);
  if (st < 0) return st;
  return SetNumber(session, function.range, ClampToLargestRange(function, range));
}

ViStatus TakeReading(Session &session, ViInt32 *overloaded, ViReal64 *reading) {
  double limit = session.model->overload;
  double value = 0;
  ViStatus st = AskReading(session, scpi::READING, limit, &value);
  if (st < 0) return st;
  *reading = value;
  if (std::fabs(value) >= limit) {
    *overloaded = 1;
    return VXM_WARN_OVERLOAD;
  }
  return VI_SUCCESS;
}

// The four range functions: the session, then the flag, then the range.
ViStatus RangeEntry(ViSession vi, ViInt16 code, ViInt16 autoRange, ViReal64 range) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!IsFlag(autoRange)) return VI_ERROR_PARAMETER2;
  if (!autoRange && (!std::isfinite(range) || range < 0)) return VI_ERROR_PARAMETER3;
  return SetRange(*session, *FunctionByCode(code), autoRange, range);
}

ViStatus SwitchEntry(ViSession vi, const Switch &setting, ViInt16 state) {
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!IsFlag(state)) return VI_ERROR_PARAMETER2;
  return SetSwitch(*session, setting, state == 1);
}

ViStatus SwitchQueryEntry(ViSession vi, const Switch &setting, ViInt16 *state) {
  if (state) *state = 0;
  Session *session = nullptr;
  ViStatus st = Lookup(vi, &session);
  if (st < 0) return st;
  if (!state) return VI_ERROR_PARAMETER2;
  return AskSwitch(*session, setting, state);
}

}  // namespace

// Each entry point runs under the guard the loader and the simulator share: an exception
// from beneath (a VISA library written in C++, a failed allocation) becomes a status instead
// of crossing the C boundary.
VXM_API ViStatus vxm_init(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset,
                          ViSession *vi) {
  return caught::Guarded([&]() -> ViStatus {
    if (!vi) return VI_ERROR_PARAMETER4;
    *vi = VI_NULL;
    if (!resourceName) return VI_ERROR_PARAMETER1;
    if (idQuery > 1) return VI_ERROR_PARAMETER2;
    if (reset > 1) return VI_ERROR_PARAMETER3;
    return OpenSession(resourceName, idQuery, reset, vi);
  });
}

VXM_API ViStatus vxm_close(ViSession vi) {
  return caught::Guarded([&]() -> ViStatus {
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return st;
    ReleaseSession(*session);
    return viClose(vi);
  });
}

VXM_API ViStatus vxm_error_message(ViSession vi, ViStatus status, ViChar message[256]) {
  return caught::Guarded([&]() -> ViStatus {
    if (!message) return VI_ERROR_PARAMETER3;
    return ExplainStatus(vi, status, message);
  });
}

VXM_API ViStatus vxm_reset(ViSession vi) {
  return caught::Guarded([&]() -> ViStatus {
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return st;
    return ResetInstrument(*session);
  });
}

VXM_API ViStatus vxm_self_test(ViSession vi, ViInt16 *result, ViChar message[256]) {
  return caught::Guarded([&]() -> ViStatus {
    if (result) *result = 0;
    if (message) message[0] = '\0';
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return message ? NotDone(st, message) : st;
    if (!result) return VI_ERROR_PARAMETER2;
    if (!message) return VI_ERROR_PARAMETER3;
    return SelfTest(*session, result, message);
  });
}

VXM_API ViStatus vxm_revision_query(ViSession vi, ViChar driverRevision[256],
                                    ViChar instrumentRevision[256]) {
  return caught::Guarded([&]() -> ViStatus {
    if (driverRevision) driverRevision[0] = '\0';
    if (instrumentRevision) instrumentRevision[0] = '\0';
    if (!driverRevision) return VI_ERROR_PARAMETER2;
    if (!instrumentRevision) return VI_ERROR_PARAMETER3;
    CopyText(driverRevision, DRIVER_REVISION);
    if (vi == VI_NULL) return VXM_WARN_NO_INSTRUMENT;
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return st;
    return InstrumentRevision(*session, instrumentRevision);
  });
}

VXM_API ViStatus vxm_configure(ViSession vi, ViInt16 function) {
  return caught::Guarded([&]() -> ViStatus {
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return st;
    const Function *f = FunctionByCode(function);
    if (!f || !f->configure) return VI_ERROR_PARAMETER2;
    return Command(*session, f->configure);
  });
}

VXM_API ViStatus vxm_conf_Q(ViSession vi, ViInt16 *function, ViInt16 *autoRange,
                            ViReal64 *range) {
  return caught::Guarded([&]() -> ViStatus {
    if (function) *function = 0;
    if (autoRange) *autoRange = 0;
    if (range) *range = 0;
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return st;
    if (!function) return VI_ERROR_PARAMETER2;
    if (!autoRange) return VI_ERROR_PARAMETER3;
    if (!range) return VI_ERROR_PARAMETER4;
    return AskConfiguration(*session, function, autoRange, range);
  });
}

VXM_API ViStatus vxm_voltDcRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return caught::Guarded([&]() -> ViStatus {
    return RangeEntry(vi, VXM_FUNC_VDC, autoRange, range);
  });
}

VXM_API ViStatus vxm_currDcRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return caught::Guarded([&]() -> ViStatus {
    return RangeEntry(vi, VXM_FUNC_IDC, autoRange, range);
  });
}

VXM_API ViStatus vxm_resRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return caught::Guarded([&]() -> ViStatus {
    return RangeEntry(vi, VXM_FUNC_RES, autoRange, range);
  });
}

VXM_API ViStatus vxm_fresRang(ViSession vi, ViInt16 autoRange, ViReal64 range) {
  return caught::Guarded([&]() -> ViStatus {
    return RangeEntry(vi, VXM_FUNC_FRES, autoRange, range);
  });
}

VXM_API ViStatus vxm_calZeroAuto(ViSession vi, ViInt16 state) {
  return caught::Guarded([&]() -> ViStatus {
    return SwitchEntry(vi, scpi::AUTOZERO, state);
  });
}

VXM_API ViStatus vxm_inpImpAuto(ViSession vi, ViInt16 state) {
  return caught::Guarded([&]() -> ViStatus {
    return SwitchEntry(vi, scpi::AUTO_IMPEDANCE, state);
  });
}

VXM_API ViStatus vxm_calZeroAuto_Q(ViSession vi, ViInt16 *state) {
  return caught::Guarded([&]() -> ViStatus {
    return SwitchQueryEntry(vi, scpi::AUTOZERO, state);
  });
}

VXM_API ViStatus vxm_inpImpAuto_Q(ViSession vi, ViInt16 *state) {
  return caught::Guarded([&]() -> ViStatus {
    return SwitchQueryEntry(vi, scpi::AUTO_IMPEDANCE, state);
  });
}

VXM_API ViStatus vxm_read_Q(ViSession vi, ViInt32 *overloaded, ViReal64 *reading) {
  return caught::Guarded([&]() -> ViStatus {
    if (overloaded) *overloaded = 0;
    if (reading) *reading = 0;
    Session *session = nullptr;
    ViStatus st = Lookup(vi, &session);
    if (st < 0) return st;
    if (!overloaded) return VI_ERROR_PARAMETER2;
    if (!reading) return VI_ERROR_PARAMETER3;
    return TakeReading(*session, overloaded, reading);
  });
}
