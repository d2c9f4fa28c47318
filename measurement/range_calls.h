// Which driver call sets the range of each measurement function: the one table the panel,
// dmm-read and the driver's tests take it from. Header-only, so that dmm-read and the tests
// compile it in without linking the program.
#pragma once
#include "platform/vxm/vxm.h"

// The driver call that sets the range of one function.
typedef ViStatus (*RangeSetter)(ViSession vi, ViInt16 autoRange, ViReal64 range);

// One function by its driver code, and the call that sets its range.
struct RangeCall {
  ViInt16 function;
  RangeSetter set;
};

inline constexpr RangeCall RANGE_CALLS[] = {
    {VXM_FUNC_VDC, vxm_voltDcRang},
    {VXM_FUNC_IDC, vxm_currDcRang},
    {VXM_FUNC_RES, vxm_resRang},
    {VXM_FUNC_FRES, vxm_fresRang},
};

// The call that sets the range of that function; nullptr for a function the table lacks.
inline RangeSetter RangeCallOf(ViInt16 function) {
  for (const RangeCall &c : RANGE_CALLS)
    if (c.function == function) return c.set;
  return nullptr;
}
