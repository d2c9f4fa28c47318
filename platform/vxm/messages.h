// The driver's texts for every status it can return, Windows-1251.
#pragma once
#include <cstddef>
#include "platform/vxm/vxm.h"

namespace vxm {

struct StatusMessage {
  ViStatus status;
  const char *text;
};

// The text of a status, or nullptr for a status the driver does not know.
const char *StatusText(ViStatus status);
// The whole table, for whoever needs to walk it.
const StatusMessage *StatusMessages(size_t *count);

}  // namespace vxm
