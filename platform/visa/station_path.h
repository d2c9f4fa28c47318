// The station file DMM_STATION names, read here only: the loader chooses the simulator by
// it, and the simulator loads it.
#pragma once
#include <cstdlib>

// The path, or nullptr when DMM_STATION is unset or empty.
inline const char *dmm_station_path() {
  const char *path = std::getenv("DMM_STATION");
  return path != nullptr && *path != '\0' ? path : nullptr;
}
