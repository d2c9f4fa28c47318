// Simulated VXI stations for tests: resources written to a station file that DMM_STATION names.
#pragma once
#include <string>
#include <vector>

struct StationResource {
  std::string descriptor;
  int slot;
  int mainframeLA;
  int la;
  int modelCode;
  std::string extra;  // further YAML lines of the entry (faults), indented as its keys
};

// Writes the station into a file of its own in the test's build folder and points
// DMM_STATION at it (DMM_VISA_LIBRARY is cleared, so the simulator is used).
void UseStation(const std::string &name, const std::vector<StationResource> &resources);
