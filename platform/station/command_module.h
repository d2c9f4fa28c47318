// The command module's System instrument: *IDN?, the status and error queue, and the VXI
// subsystem's queries about the mainframe, answered from the station's resources.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace station {

struct SystemInstrument {
  std::string output;               // the answer waiting to be read
  std::vector<std::string> errors;  // oldest first
  int selected_la = 0;              // VXI:SELect
};

// Executes one program message (commands separated by ';' or lines).
void SystemExecute(SystemInstrument &s, std::string_view message);
// The status byte as *STB? gives it: 4 with errors queued, 16 with an answer waiting.
int SystemStatusByte(const SystemInstrument &s);
void SystemClear(SystemInstrument &s);

}  // namespace station
