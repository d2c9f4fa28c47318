// Round trips per second through dmm-station from a client over the codec: the null
// procedure (one RPC, the yardstick) and *IDN? (device_write and device_read), alternating
// in rounds on one link; the best round of each is printed, as the least disturbed. Beside
// them, the loopback's own floor: bare TCP round trips of a null call's sizes to an echo
// thread of this program.
//   vxi11_bench PORT [SECONDS]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "platform/vxi11/core.h"
#include "tests/platform/station/core_client.h"

namespace {

constexpr int ROUNDS = 10;

// Calls per second of call() over about seconds.
template <typename Call>
double Rate(double seconds, Call call) {
  int64_t start = vxi11::NowMs(), end = start;
  long calls = 0;
  while ((end = vxi11::NowMs()) - start < seconds * 1000) {
    for (int i = 0; i < 100; ++i)
      if (!call()) {
        std::fprintf(stderr, "vxi11_bench: a call failed\n");
        std::exit(1);
      }
    calls += 100;
  }
  return calls * 1000.0 / (double)(end - start);
}

// Bare TCP round trips per second on the loopback: 44 bytes out, 28 back, as a null call.
double LoopbackRate(double seconds) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (bind(listener, (sockaddr *)&a, sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, (sockaddr *)&a, &size) != 0)
    return 0;
  std::thread echo([listener] {
    int fd = accept(listener, nullptr, nullptr);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buf[64];
    while (read(fd, buf, 44) > 0)
      if (write(fd, buf, 28) != 28) break;
    close(fd);
  });
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  double rate = 0;
  if (connect(fd, (sockaddr *)&a, sizeof a) == 0) {
    char buf[64] = {};
    rate = Rate(seconds, [&] { return write(fd, buf, 44) == 44 && read(fd, buf, 64) == 28; });
  }
  close(fd);
  echo.join();
  close(listener);
  return rate;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vxi11_bench PORT [SECONDS]\n");
    return 2;
  }
  uint16_t port = (uint16_t)std::atoi(argv[1]);
  double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  CoreClient c;
  int32_t lid = 0;
  if (!Connect(c, port) || CreateLink(c, "inst0", &lid) != 0) {
    std::fprintf(stderr, "vxi11_bench: no link to inst0 on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::string answer;
  auto null_call = [&] {
    vxi11::Decoder d;
    return RoundTrip(c, vxi11::DEVICE_CORE, vxi11::PROC_NULL, nullptr, &d);
  };
  auto identity = [&] { return Write(c, lid, "*IDN?") == 0 && Read(c, lid, &answer) == 0 && !answer.empty(); };
  double best_null = 0, best_idn = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    double n = Rate(seconds / (2 * ROUNDS), null_call), q = Rate(seconds / (2 * ROUNDS), identity);
    best_null = n > best_null ? n : best_null;
    best_idn = q > best_idn ? q : best_idn;
  }
  std::printf("null %.0f\nidn %.0f\nloopback %.0f\n", best_null, best_idn, LoopbackRate(seconds / 4));
  return 0;
}
