// The driver's table of measurement functions, with the SCPI headers of each and the
// instrument's ranges of the model table.
#include "platform/vxm/commands.h"

#include <cstring>
#include <iterator>
#include <strings.h>
#include "platform/models/models.h"

namespace vxm {
namespace {

using models::CURR_RANGES;
using models::OHM_RANGES;
using models::VOLT_RANGES;

// Columns: see Function in commands.h.
constexpr Function FUNCTIONS[] = {
    {VXM_FUNC_VDC, "VOLT", "CONF:VOLT:DC", "VOLT:DC:RANG", {"VOLT:DC:RANG:AUTO", "VOLT:DC:RANG:AUTO?"},
     VOLT_RANGES, std::size(VOLT_RANGES)},
    {VXM_FUNC_IDC, "CURR", "CONF:CURR:DC", "CURR:DC:RANG", {"CURR:DC:RANG:AUTO", "CURR:DC:RANG:AUTO?"},
     CURR_RANGES, std::size(CURR_RANGES)},
    {VXM_FUNC_RES, "RES", "CONF:RES", "RES:RANG", {"RES:RANG:AUTO", "RES:RANG:AUTO?"}, OHM_RANGES,
     std::size(OHM_RANGES)},
    {VXM_FUNC_FRES, "FRES", "CONF:FRES", "FRES:RANG", {"FRES:RANG:AUTO", "FRES:RANG:AUTO?"}, OHM_RANGES,
     std::size(OHM_RANGES)},
    {VXM_FUNC_VAC, "VOLT:AC", nullptr, nullptr, {nullptr, nullptr}, nullptr, 0},
};

}  // namespace

const Function *FunctionByCode(ViInt16 code) {
  for (const Function &f : FUNCTIONS)
    if (f.code == code) return &f;
  return nullptr;
}

const Function *FunctionByReportedName(const char *name, size_t length) {
  for (const Function &f : FUNCTIONS)
    if (std::strlen(f.reported) == length && strncasecmp(f.reported, name, length) == 0) return &f;
  return nullptr;
}

double ClampToLargestRange(const Function &function, double range) {
  double largest = function.ranges[function.rangeCount - 1];
  return range > largest ? largest : range;
}

bool IsInstrumentRange(const Function &function, double range) {
  if (function.rangeCount == 0) return range > 0;
  return range >= function.ranges[0] && range <= function.ranges[function.rangeCount - 1];
}

}  // namespace vxm
