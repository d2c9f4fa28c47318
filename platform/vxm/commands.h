// The driver's SCPI command set: the header behind each of its functions, and what each
// query's answer is.
#pragma once
#include <cstddef>
#include "platform/vxm/vxm.h"

namespace vxm {

// A switch: set with "HEADER ON|OFF", asked with its query, answered 0 or 1.
struct Switch {
  const char *header;
  const char *query;
};

// One measurement function of the instrument.
//   code       what vxm_configure takes and vxm_conf_Q reports
//   reported   the name the instrument gives in its CONFigure? answer
//   configure  the command that selects the function (nullptr: the driver does not select it)
//   range      the header of its range (nullptr: the driver sets no range)
//   autoRange  the switch of its auto range (nullptr headers: none)
//   ranges     the instrument's ranges in the base unit, ascending
struct Function {
  ViInt16 code;
  const char *reported;
  const char *configure;
  const char *range;
  Switch autoRange;
  const double *ranges;
  size_t rangeCount;
};

// The function of that code, or nullptr.
const Function *FunctionByCode(ViInt16 code);
// The function the instrument reports under that name (case-insensitive), or nullptr.
const Function *FunctionByReportedName(const char *name, size_t length);
// The range value to send for a requested one: above the largest range, the largest.
double ClampToLargestRange(const Function &function, double range);
// Whether a reported range lies within the function's ranges (any positive value for a
// function without a table).
bool IsInstrumentRange(const Function &function, double range);

// Headers without a function of their own, by what they do; a query's answer is named
// after its "?".
namespace scpi {
inline constexpr const char *IDENTITY = "*IDN?";         // "maker,model,serial,firmware"
inline constexpr const char *CONFIGURATION = "CONF?";    // "NAME RANGE,RESOLUTION"
inline constexpr const char *READING = "READ?";          // one number, the overload value included
inline constexpr const char *SELF_TEST = "*TST?";        // a 16-bit code, 0 when passed
inline constexpr const char *ERROR_QUEUE = "SYST:ERR?";  // CODE,"TEXT"; 0 when empty
inline constexpr const char *CLEAR_STATUS = "*CLS";
inline constexpr const char *RESET = "*RST";
inline constexpr Switch AUTOZERO = {"CAL:ZERO:AUTO", "CAL:ZERO:AUTO?"};
inline constexpr Switch AUTO_IMPEDANCE = {"INP:IMP:AUTO", "INP:IMP:AUTO?"};
}  // namespace scpi

// The driver's own revision.
constexpr const char *DRIVER_REVISION = "1.2.0";

}  // namespace vxm
