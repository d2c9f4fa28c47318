// PMAP SET and UNSET over TCP on the loopback, each within a second.
#include "platform/station/rpcbind.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <vector>
#include "platform/vxi11/core.h"
#include "platform/vxi11/portmap.h"
#include "platform/vxi11/record.h"
#include "platform/vxi11/rpc.h"

namespace station {
namespace {

using namespace vxi11;

constexpr uint32_t CALL_TIMEOUT_MS = 1000;

int ConnectLoopback(int64_t deadline) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(PMAP_PORT);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (sockaddr *)&a, sizeof a) == 0) return fd;
  pollfd p{fd, POLLOUT, 0};
  int left = (int)(deadline - NowMs());
  int error = 0;
  socklen_t size = sizeof error;
  if (errno != EINPROGRESS || left <= 0 || poll(&p, 1, left) != 1 ||
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One portmapper call with a mapping; its boolean answer.
bool Call(uint32_t proc, uint16_t port) {
  int64_t deadline = DeadlineAfter(CALL_TIMEOUT_MS);
  int fd = ConnectLoopback(deadline);
  if (fd < 0) return false;
  Encoder e;
  StartRecord(e);
  PutCall(e, {(uint32_t)getpid(), PMAP_PROG, PMAP_VERS, proc});
  Put(e, Mapping{DEVICE_CORE, DEVICE_VERSION, PMAP_IPPROTO_TCP, port});
  bool answer = false;
  std::vector<uint8_t> record;
  RecordReader reader = MakeRecordReader(fd);
  if (SendRecord(fd, e, deadline) == IoResult::OK && ReadRecord(reader, record, 4096, deadline) == IoResult::OK) {
    Decoder d = MakeDecoder(record.data(), record.size());
    Reply r;
    answer = GetReply(d, &r) && r.accepted && r.accept == AcceptStat::SUCCESS && GetBool(d) && !d.failed;
  }
  close(fd);
  return answer;
}

}  // namespace

bool RegisterWithPortmapper(uint16_t port) {
  Call(PMAP_UNSET, 0);
  return Call(PMAP_SET, port);
}

void UnregisterFromPortmapper() { Call(PMAP_UNSET, 0); }

}  // namespace station
