// libFuzzer target: the input is what a server sends back on a link, byte for byte, while the
// client makes its usual calls; the same bytes are also a command module's answer. Nothing
// may crash, read out of bounds, allocate what a record mark claims or wait past a deadline.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/visalan/lan_devices.h"
#include "platform/visalan/lan_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);
  std::vector<LanDevice> devices;
  std::vector<std::string> notes;
  lan_parse_device_list(text, &devices, &notes);
  std::vector<uint16_t> addresses;
  lan_parse_addresses(text, &addresses);
  LanDevice one;
  std::string why;
  lan_parse_device_info(text, &one, &why);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  int one_mib = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &one_mib, sizeof one_mib);
  for (size_t sent = 0; sent < size;) {
    ssize_t n = write(fds[1], data + sent, size - sent);
    if (n <= 0) break;
    sent += (size_t)n;
  }
  shutdown(fds[1], SHUT_WR);  // the server's stream ends after the input: no call waits for more
  LanLink *link = lan_link_on(fds[0], 1, 1024);
  // The calls a session makes, in turn, each with xid 1, 2, ... for the replies to match.
  char buf[256];
  size_t got;
  uint32_t reason;
  uint8_t stb;
  lan_link_read(link, buf, sizeof buf, -1, 0, &got, &reason);
  lan_link_readstb(link, 0, &stb);
  lan_link_write(link, "*IDN?\n", 6, true, 0, &got);
  lan_link_read(link, buf, 16, '\n', 0, &got, &reason);
  lan_link_clear(link, 0);
  lan_link_lock(link, 0);
  lan_link_close(link);
  close(fds[1]);
  return 0;
}
