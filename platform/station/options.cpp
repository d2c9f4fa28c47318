// dmm-station [--listen ADDR] [--port N] [--portmapper] [STATION.yaml]
#include "platform/station/options.h"

#include <charconv>
#include <cstring>

namespace station {

const char USAGE[] =
    "usage: dmm-station [--listen ADDR] [--port N] [--portmapper] [STATION.yaml]\n"
    "Serves the simulated VXI station (the built-in one, or STATION.yaml) over VXI-11.\n"
    "  --listen ADDR  the IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port N       the core channel's port (default: a free one)\n"
    "  --portmapper   answer portmapper GETPORT on port 111 (root, or a network namespace)\n";

bool ParseOptions(int argc, char **argv, Options *o, std::string *message) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char *name) -> const char * {
      if (i + 1 < argc) return argv[++i];
      *message = std::string(name) + " needs a value";
      return nullptr;
    };
    if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--portmapper") {
      o->portmapper = true;
    } else if (a == "--listen") {
      const char *v = value("--listen");
      if (v == nullptr) return false;
      o->listen = v;
    } else if (a == "--port") {
      const char *v = value("--port");
      if (v == nullptr) return false;
      unsigned port = 0;
      auto [end, ec] = std::from_chars(v, v + std::strlen(v), port);
      if (ec != std::errc() || *end != '\0' || port > 65535) {
        *message = std::string("--port needs a port number 0-65535, not '") + v + "'";
        return false;
      }
      o->port = (uint16_t)port;
    } else if (a.size() > 1 && a[0] == '-') {
      *message = "unknown option " + a;
      return false;
    } else if (!o->station.empty()) {
      *message = "one station file only (" + o->station + " and " + a + ")";
      return false;
    } else {
      o->station = a;
    }
  }
  return true;
}

}  // namespace station
