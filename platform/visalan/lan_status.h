// What a VXI-11 error code of a reply becomes as a VISA status.
#pragma once
#include <cstdint>
#include "platform/visa/visa.h"

// The VISA status of a VXI-11 device error (0: VI_SUCCESS); a code the protocol does not
// define is VI_ERROR_IO.
ViStatus lan_status_of(int32_t vxi11_error);
