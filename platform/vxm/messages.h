// The driver's texts for every status it can return, Windows-1251.
#pragma once
#include <cstddef>
#include "platform/vxm/vxm.h"

namespace vxm {

// The size of every text a vxm_ function gives (its ViChar[256]).
constexpr size_t TEXT_SIZE = 256;

// The text of a status, or nullptr for a status the driver does not know.
const char *StatusText(ViStatus status);

// vxm_error_message's text: the status's, with the detail the session keeps for it; a status
// the driver does not know is named by its number (VI_WARN_UNKNOWN_STATUS).
ViStatus ExplainStatus(ViSession vi, ViStatus status, ViChar *message);

}  // namespace vxm
