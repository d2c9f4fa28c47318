// Arbitrary bytes as a station file: the parser either builds a station or gives one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/visa/sim_station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SimStation st;
  std::string message;
  ViStatus s = sim_parse_station(std::string((const char *)data, size), "fuzz.yaml", &st, &message);
  if (s != VI_SUCCESS && (message.empty() || message.find('\n') != std::string::npos)) std::abort();
  if (s == VI_SUCCESS && !message.empty()) std::abort();
  return 0;
}
