// Registration of the core channel with a portmapper (rpcbind) already running on this host.
#pragma once
#include <cstdint>

namespace station {

// Maps DEVICE_CORE version 1 over TCP to port with the portmapper on 127.0.0.1:111,
// replacing a mapping a previous run left; false when there is none or it refuses.
bool RegisterWithPortmapper(uint16_t port);
// Takes the mapping back.
void UnregisterFromPortmapper();

}  // namespace station
