// The yardstick of bench/lan-reader-bench.sh: the RPCs one reading of dmm-read through the
// LAN library costs, in a bare loop on one link: device_write "READ?\n" with END, then
// device_read of up to 255 bytes ending on '\n', as the driver asks for it.
//   lan_bare_loop PORT DEVICE COUNT   (a VXI-11 server on 127.0.0.1)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vxi11/core.h"
#include "platform/vxi11/record.h"
#include "platform/vxi11/rpc.h"

using namespace vxi11;

namespace {

int fd = -1;
RecordReader reader;
Encoder out;
std::vector<uint8_t> record;
uint32_t xid = 0;

// One call; false when it gets no accepted reply.
template <typename Args>
bool call(uint32_t proc, Args args, Decoder *results) {
  StartRecord(out);
  PutCall(out, Call{++xid, DEVICE_CORE, DEVICE_VERSION, proc});
  args(out);
  if (SendRecord(fd, out, DeadlineAfter(5000)) != IoResult::OK) return false;
  if (ReadRecord(reader, record, RECORD_CAP, DeadlineAfter(5000)) != IoResult::OK) return false;
  *results = MakeDecoder(record.data(), record.size());
  Reply reply;
  return GetReply(*results, &reply) && reply.xid == xid && reply.accepted && reply.accept == AcceptStat::SUCCESS;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lan_bare_loop PORT DEVICE COUNT\n");
    return 2;
  }
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)std::atoi(argv[1]));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, (sockaddr *)&a, sizeof a) != 0) {
    std::perror("lan_bare_loop: connect");
    return 1;
  }
  reader = MakeRecordReader(fd);
  Decoder d;
  CreateLinkResp link;
  if (!call(CREATE_LINK, [&](Encoder &e) { Put(e, CreateLinkParms{1, false, 0, argv[2]}); }, &d) || !Get(d, &link) ||
      link.error != 0) {
    std::fprintf(stderr, "lan_bare_loop: no link to %s\n", argv[2]);
    return 1;
  }
  long count = std::atol(argv[3]);
  for (long i = 0; i < count; ++i) {
    WriteResp w;
    ReadResp r;
    if (!call(DEVICE_WRITE, [&](Encoder &e) { Put(e, WriteParms{link.lid, 2000, 0, FLAG_END, "READ?\n"}); }, &d) ||
        !Get(d, &w) || w.error != 0 ||
        !call(DEVICE_READ, [&](Encoder &e) { Put(e, ReadParms{link.lid, 255, 2000, 0, FLAG_TERMCHRSET, '\n'}); }, &d) ||
        !Get(d, &r) || r.error != 0 || r.data.empty()) {
      std::fprintf(stderr, "lan_bare_loop: reading %ld failed\n", i + 1);
      return 1;
    }
  }
  close(fd);
  return 0;
}
