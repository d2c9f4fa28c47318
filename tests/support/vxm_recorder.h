// A recording stand-in of the driver library: every vxm_ call is logged, and each
// function returns a scripted status and scripted values.
#pragma once
#include <string>
#include <vector>
#include "platform/vxm/vxm.h"

namespace vxmrec {

// Forget the log and every script; values return to the defaults below.
void Reset();

// The calls made since the last Reset or ClearLog, one line each, e.g.
// "vxm_configure(5)", "vxm_voltDcRang(1,0)", "vxm_conf_Q", "vxm_read_Q".
// Arguments after the session are printed with %g; the session is left out.
const std::vector<std::string> &Log();
void ClearLog();
// Only the function names of the log.
std::vector<std::string> Names();

// The status a function returns: from its nth call on (1 = next call), once or for good.
void Fail(const std::string &function, ViStatus status, int nth = 1, bool forever = false);

// Values the query functions report.
struct Values {
  ViInt16 function = 5;
  ViInt16 autoRange = 1;
  ViReal64 range = 10.0;
  ViInt16 autozero = 1;
  ViInt16 autoimp = 0;
  ViReal64 reading = 1.25;
  ViSession session = 77;  // what vxm_init opens (0: opens none)
  ViInt16 selfTestCode = 0;
  std::string selfTestMessage = "Self-test passed";
  std::string driverRevision = "drv 1.0";
  std::string instrumentRevision = "fw 1.0";
  std::string initDescriptor;  // the descriptor the last vxm_init was given
  // As the real driver does: the queries clear their out-values on entry, so a failed
  // query leaves zeros behind.
  bool clearOutputs = false;
};
Values &Script();

// A hook run inside the next call of that function, before it returns (for example to
// check what the panel shows while the driver works).
void During(const std::string &function, void (*hook)());

}  // namespace vxmrec
