// The driver's const tables: accepted identities, known firmware, measurement functions
// with their SCPI names, and the instrument's own ranges.
#pragma once
#include <cstddef>
#include "platform/vxm/vxm.h"

namespace vxm {

// One measurement function of the instrument.
//   code      what vxm_configure takes and vxm_conf_Q reports
//   reported  the name the instrument gives in its CONFigure? answer
//   configure the command that selects the function (nullptr: the driver does not select it)
//   sense     the SENSe prefix of its range commands (nullptr: the driver sets no range)
//   ranges    the instrument's ranges in the base unit, ascending
struct Function {
  ViInt16 code;
  const char *reported;
  const char *configure;
  const char *sense;
  const double *ranges;
  size_t rangeCount;
};

// The function of that code, or nullptr.
const Function *FunctionByCode(ViInt16 code);
// The function the instrument reports under that name (case-insensitive), or nullptr.
const Function *FunctionByReportedName(const char *name, size_t length);

// The range value to send for a requested one: above the largest range, the largest.
double ClampToLargestRange(const Function &function, double range);

// One model the driver works with, and the answers it may give.
//   name           the model field of its identity
//   functions      the names its CONFigure? answer may give, VOLT:AC and unknown ones included
struct Model {
  const char *name;
  const char *const *functions;
  size_t functionCount;
};

// The model of that identity field, or nullptr for an instrument the driver does not accept.
const Model *ModelByName(const char *name);
// Whether the model (any accepted one for nullptr) may name that function in CONFigure?.
bool MayReport(const Model *model, const char *name, size_t length);
// Whether a reported range lies within the function's ranges (any positive value for a
// function without a table).
bool IsInstrumentRange(const Function &function, double range);
// Whether the driver was written for that firmware revision.
bool IsKnownFirmware(const char *firmware);

// The driver's own revision.
constexpr const char *DRIVER_REVISION = "1.2.0";

}  // namespace vxm
