// Recording stand-in of the driver library for the program's tests.
#include "tests/support/vxm_recorder.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace vxmrec {
namespace {

struct Failure {
  ViStatus status;
  int from;  // call number from which it applies
  bool forever;
};

std::vector<std::string> log;
std::map<std::string, int> callCount;
std::map<std::string, std::vector<Failure>> failures;
std::map<std::string, void (*)()> hooks;
Values values;

std::string Format(const char *name, std::initializer_list<double> args) {
  std::string line = name;
  if (args.size() != 0) {
    line += '(';
    bool first = true;
    for (double a : args) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", a);
      if (!first) line += ',';
      line += buf;
      first = false;
    }
    line += ')';
  }
  return line;
}

// Logs the call and gives the status it is scripted to return.
ViStatus Enter(const char *name, std::initializer_list<double> args = {}) {
  log.push_back(Format(name, args));
  int n = ++callCount[name];
  ViStatus result = VI_SUCCESS;
  for (const Failure &f : failures[name])
    if (n == f.from || (f.forever && n > f.from)) result = f.status;
  auto hook = hooks.find(name);
  if (hook != hooks.end()) {
    void (*fn)() = hook->second;
    hooks.erase(hook);
    fn();
  }
  return result;
}

void CopyText(ViChar *dest, const std::string &text) {
  std::snprintf(dest, 256, "%s", text.c_str());
}

}  // namespace

void Reset() {
  log.clear();
  callCount.clear();
  failures.clear();
  hooks.clear();
  values = Values();
}

const std::vector<std::string> &Log() { return log; }
void ClearLog() { log.clear(); }

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const std::string &line : log) names.push_back(line.substr(0, line.find('(')));
  return names;
}

void Fail(const std::string &function, ViStatus status, int nth, bool forever) {
  failures[function].push_back({status, callCount[function] + nth, forever});
}

Values &Script() { return values; }

void During(const std::string &function, void (*hook)()) { hooks[function] = hook; }

}  // namespace vxmrec

using vxmrec::Enter;

VXM_API ViStatus vxm_init(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset,
                          ViSession *vi) {
  vxmrec::values.initDescriptor = resourceName ? resourceName : "";
  ViStatus st = Enter("vxm_init", {double(idQuery), double(reset)});
  *vi = vxmrec::values.session;
  return st;
}
VXM_API ViStatus vxm_close(ViSession) { return Enter("vxm_close"); }
VXM_API ViStatus vxm_error_message(ViSession, ViStatus status, ViChar message[256]) {
  ViStatus st = Enter("vxm_error_message");
  std::snprintf(message, 256, "status %08X", static_cast<unsigned>(status));
  return st;
}
VXM_API ViStatus vxm_reset(ViSession) { return Enter("vxm_reset"); }
VXM_API ViStatus vxm_self_test(ViSession, ViInt16 *result, ViChar message[256]) {
  ViStatus st = Enter("vxm_self_test");
  *result = vxmrec::values.selfTestCode;
  vxmrec::CopyText(message, vxmrec::values.selfTestMessage);
  return st;
}
VXM_API ViStatus vxm_revision_query(ViSession, ViChar driverRevision[256],
                                    ViChar instrumentRevision[256]) {
  ViStatus st = Enter("vxm_revision_query");
  vxmrec::CopyText(driverRevision, vxmrec::values.driverRevision);
  vxmrec::CopyText(instrumentRevision, vxmrec::values.instrumentRevision);
  return st;
}
VXM_API ViStatus vxm_configure(ViSession, ViInt16 function) {
  return Enter("vxm_configure", {double(function)});
}
VXM_API ViStatus vxm_conf_Q(ViSession, ViInt16 *function, ViInt16 *autoRange, ViReal64 *range) {
  if (vxmrec::values.clearOutputs) *function = *autoRange = 0, *range = 0;
  ViStatus st = Enter("vxm_conf_Q");
  if (st >= 0) {
    *function = vxmrec::values.function;
    *autoRange = vxmrec::values.autoRange;
    *range = vxmrec::values.range;
  }
  return st;
}
VXM_API ViStatus vxm_voltDcRang(ViSession, ViInt16 autoRange, ViReal64 range) {
  return Enter("vxm_voltDcRang", {double(autoRange), range});
}
VXM_API ViStatus vxm_currDcRang(ViSession, ViInt16 autoRange, ViReal64 range) {
  return Enter("vxm_currDcRang", {double(autoRange), range});
}
VXM_API ViStatus vxm_resRang(ViSession, ViInt16 autoRange, ViReal64 range) {
  return Enter("vxm_resRang", {double(autoRange), range});
}
VXM_API ViStatus vxm_fresRang(ViSession, ViInt16 autoRange, ViReal64 range) {
  return Enter("vxm_fresRang", {double(autoRange), range});
}
VXM_API ViStatus vxm_calZeroAuto(ViSession, ViInt16 state) {
  return Enter("vxm_calZeroAuto", {double(state)});
}
VXM_API ViStatus vxm_inpImpAuto(ViSession, ViInt16 state) {
  return Enter("vxm_inpImpAuto", {double(state)});
}
VXM_API ViStatus vxm_calZeroAuto_Q(ViSession, ViInt16 *state) {
  if (vxmrec::values.clearOutputs) *state = 0;
  ViStatus st = Enter("vxm_calZeroAuto_Q");
  if (st >= 0) *state = vxmrec::values.autozero;
  return st;
}
VXM_API ViStatus vxm_inpImpAuto_Q(ViSession, ViInt16 *state) {
  if (vxmrec::values.clearOutputs) *state = 0;
  ViStatus st = Enter("vxm_inpImpAuto_Q");
  if (st >= 0) *state = vxmrec::values.autoimp;
  return st;
}
VXM_API ViStatus vxm_read_Q(ViSession, ViInt32 *overloaded, ViReal64 *reading) {
  if (vxmrec::values.clearOutputs) *overloaded = 0, *reading = 0;
  ViStatus st = Enter("vxm_read_Q");
  if (st >= 0) {
    *reading = vxmrec::values.reading;
    *overloaded = 0;
  }
  return st;
}
