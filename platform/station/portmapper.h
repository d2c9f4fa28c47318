// The portmapper's answers for the station's own programs.
#pragma once
#include <cstdint>
#include "platform/vxi11/xdr.h"

namespace station {

// The portmapper's answer to the call in d, into out (a reply header and results): GETPORT
// of DEVICE_CORE or DEVICE_ASYNC over TCP gives the core or abort channel's port, of any
// other program 0; SET and UNSET are refused. False when the call deserves no answer.
bool PortmapperAnswer(vxi11::Decoder &d, uint16_t core_port, vxi11::Encoder &out);

}  // namespace station
