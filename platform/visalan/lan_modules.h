// The command modules of DMM_VXI11: their device lists, and the notes the library leaves in
// the trace about them.
#pragma once
#include <string>
#include <vector>

#include "platform/visalan/lan_devices.h"
#include "platform/visalan/lan_names.h"
#include "platform/visa/visa.h"

// How long a command module may take over each call of a search.
constexpr uint32_t kModuleTimeoutMs = 5000;

// Asks the command module at module for its devices: VXI:CONF:DLIS?, else VXI:CONF:LADD?
// with VXI:SEL and VXI:CONF:INF? for each address. Fails with the reason in *why.
ViStatus lan_module_devices(const LanAddress &module, std::vector<LanDevice> *out, std::string *why);

// The VXI-11 device of the instrument at logical address la behind a command module:
// its GPIB primary address with the secondary address la/8.
LanAddress lan_instrument_address(const LanAddress &module, unsigned la);

// Opens the library's own trace, unless it writes through the loader's.
void lan_trace_open();
// One line "PID # visalan: TEXT" in the trace, when the trace is on: the loader's when the
// loader loaded this library, so that both share one file and its limit.
void lan_note(const std::string &text);
