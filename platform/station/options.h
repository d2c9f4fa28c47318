// The command line of dmm-station.
#pragma once
#include <cstdint>
#include <string>

namespace station {

struct Options {
  std::string listen = "127.0.0.1";
  uint16_t port = 0;  // 0: a free port
  bool portmapper = false;
  std::string station;  // empty: the built-in station
  bool help = false;
};

// Parses argv; false with a one-line message on a bad command line.
bool ParseOptions(int argc, char **argv, Options *o, std::string *message);
extern const char USAGE[];

}  // namespace station
