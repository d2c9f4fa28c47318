// The driver's const tables: what it accepts, what it knows, and the instrument's ranges.
#include "platform/vxm/models.h"

#include <cstring>
#include <iterator>
#include <strings.h>

namespace vxm {
namespace {

constexpr double DCV_RANGES[] = {0.1, 1.0, 10.0, 100.0, 300.0};
constexpr double DCI_RANGES[] = {0.01, 0.1, 1.0, 3.0};
constexpr double OHM_RANGES[] = {1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// Columns: see Function in models.h.
constexpr Function FUNCTIONS[] = {
    {VXM_FUNC_VDC, "VOLT", "CONF:VOLT:DC", "VOLT:DC", DCV_RANGES, std::size(DCV_RANGES)},
    {VXM_FUNC_IDC, "CURR", "CONF:CURR:DC", "CURR:DC", DCI_RANGES, std::size(DCI_RANGES)},
    {VXM_FUNC_RES, "RES", "CONF:RES", "RES", OHM_RANGES, std::size(OHM_RANGES)},
    {VXM_FUNC_FRES, "FRES", "CONF:FRES", "FRES", OHM_RANGES, std::size(OHM_RANGES)},
    {VXM_FUNC_VAC, "VOLT:AC", nullptr, nullptr, nullptr, 0},
};

// The CONFigure? names each model may give; those FUNCTIONS lacks are reported as
// VXM_FUNC_OTHER, any other name is an answer the driver refuses.
constexpr const char *VK9_FUNCTIONS[] = {"VOLT", "VOLT:AC", "CURR", "RES", "FRES"};
constexpr const char *E1412_FUNCTIONS[] = {"VOLT", "VOLT:AC", "CURR", "CURR:AC", "RES",
                                           "FRES", "FREQ", "PER"};

// Columns: see Model in models.h. The name is the model field of the identity, exactly as
// the instruments give it.
constexpr Model MODELS[] = {
    {"VK-9", VK9_FUNCTIONS, std::size(VK9_FUNCTIONS)},
    {"BK-9", VK9_FUNCTIONS, std::size(VK9_FUNCTIONS)},
    {"HP E1412A", E1412_FUNCTIONS, std::size(E1412_FUNCTIONS)},
};

// Firmware revisions the command set of this driver was checked against.
constexpr const char *KNOWN_FIRMWARE[] = {"1.0", "1.1"};

bool InList(const char *const *list, size_t count, const char *text) {
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(list[i], text) == 0) return true;
  return false;
}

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

const Model *ModelByName(const char *name) {
  for (const Model &m : MODELS)
    if (std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

bool MayReport(const Model *model, const char *name, size_t length) {
  for (const Model &m : MODELS) {
    if (model && model != &m) continue;
    for (size_t i = 0; i < m.functionCount; ++i)
      if (std::strlen(m.functions[i]) == length && strncasecmp(m.functions[i], name, length) == 0)
        return true;
  }
  return false;
}

bool IsInstrumentRange(const Function &function, double range) {
  if (function.rangeCount == 0) return range > 0;
  return range >= function.ranges[0] && range <= function.ranges[function.rangeCount - 1];
}

bool IsKnownFirmware(const char *firmware) {
  return InList(KNOWN_FIRMWARE, std::size(KNOWN_FIRMWARE), firmware);
}

}  // namespace vxm
