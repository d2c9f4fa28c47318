// The driver's texts for every status it can return, Windows-1251.
#pragma once
#include "platform/vxm/vxm.h"

namespace vxm {

// The text of a status, or nullptr for a status the driver does not know.
const char *StatusText(ViStatus status);

}  // namespace vxm
