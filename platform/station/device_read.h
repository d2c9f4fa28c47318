// device_read on a link: from the simulator or the System instrument, by requestSize and
// termChar, within io_timeout, and ended early by device_abort.
#pragma once
#include <cstdint>
#include "platform/station/core_calls.h"
#include "platform/vxi11/core.h"

namespace station {

// Answers the read (unless device_abort did); false when the reply could not be sent.
bool DeviceRead(CoreSession &s, Link &l, const vxi11::ReadParms &p, uint32_t xid);

}  // namespace station
