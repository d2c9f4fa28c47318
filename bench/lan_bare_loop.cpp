// The yardstick of bench/lan-reader-bench.sh: the RPCs one reading of dmm-read through the
// LAN library costs, in a bare loop on one link: device_write "READ?\n" with END, then
// device_read of up to 255 bytes ending on '\n', as the driver asks for it.
//   lan_bare_loop PORT DEVICE COUNT   (a VXI-11 server on 127.0.0.1)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vxi11/core.h"
#include "tests/platform/station/core_client.h"

using namespace vxi11;

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lan_bare_loop PORT DEVICE COUNT\n");
    return 2;
  }
  CoreClient c;
  if (!Connect(c, (uint16_t)std::atoi(argv[1]))) {
    std::perror("lan_bare_loop: connect");
    return 1;
  }
  int32_t lid = 0;
  if (CreateLink(c, argv[2], &lid) != 0) {
    std::fprintf(stderr, "lan_bare_loop: no link to %s\n", argv[2]);
    return 1;
  }
  long count = std::atol(argv[3]);
  std::string answer;
  for (long i = 0; i < count; ++i) {
    if (Write(c, lid, "READ?\n") != 0 || Read(c, lid, &answer, nullptr, 255, 2000, FLAG_TERMCHRSET, '\n') != 0 ||
        answer.empty()) {
      std::fprintf(stderr, "lan_bare_loop: reading %ld failed\n", i + 1);
      return 1;
    }
  }
  return 0;
}
