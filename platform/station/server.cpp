// Sockets, accept loops and connection threads. Each connection's calls are answered in
// turn on its own thread, so a slow reading on one connection holds up no other.
#include "platform/station/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include "platform/station/core_calls.h"
#include "platform/station/portmapper.h"
#include "platform/station/replies.h"
#include "platform/vxi11/core.h"
#include "platform/vxi11/portmap.h"
#include "platform/vxi11/record.h"

namespace station {
namespace {

using namespace vxi11;

std::atomic<bool> stopping{false};
std::mutex threads_lock;
std::condition_variable thread_ended;
int threads_running = 0;
std::set<int> open_fds;  // listening and connected sockets, shut down at the end

void Track(int fd) {
  std::lock_guard<std::mutex> g(threads_lock);
  open_fds.insert(fd);
}

// Runs serve(fd) on a thread of its own, counted so that the end can wait for it.
template <typename Serve>
void Spawn(int fd, Serve serve) {
  {
    std::lock_guard<std::mutex> g(threads_lock);
    ++threads_running;
    open_fds.insert(fd);
  }
  std::thread([fd, serve] {
    serve(fd);
    std::lock_guard<std::mutex> g(threads_lock);
    open_fds.erase(fd);
    close(fd);
    --threads_running;
    thread_ended.notify_all();
  }).detach();
}

int ConnectionsOpen() {
  std::lock_guard<std::mutex> g(threads_lock);
  return threads_running;
}

// A call header of a record, or what to do instead: false closes the connection.
enum class Next { CALL, SKIP, CLOSE };
Next ReadCall(Connection &c, Call *call, Decoder &d) {
  switch (GetCall(d, call)) {
    case CallCheck::OK: return Next::CALL;
    case CallCheck::NOT_A_CALL: return Next::SKIP;
    case CallCheck::GARBAGE: return Next::CLOSE;
    case CallCheck::RPC_VERSION: {
      Reply r;
      r.xid = call->xid;
      r.accepted = false;
      r.reject = RejectStat::RPC_MISMATCH;
      r.low = r.high = RPC_VERSION;
      return SendReply(c, r) ? Next::SKIP : Next::CLOSE;
    }
  }
  return Next::CLOSE;
}

// Reads calls of one program until the connection ends; handle answers one whose program
// and version are right, and returns false to close.
template <typename Handle>
void CallLoop(Connection &c, uint32_t prog, Handle handle) {
  RecordReader reader = MakeRecordReader(c.fd);
  std::vector<uint8_t> record;
  while (!Stopping()) {
    if (ReadRecord(reader, record, RECORD_CAP, NO_DEADLINE) != IoResult::OK) return;
    Decoder d = MakeDecoder(record.data(), record.size());
    Call call;
    Next next = ReadCall(c, &call, d);
    if (next == Next::CLOSE) return;
    if (next == Next::SKIP) continue;
    bool open = call.prog != prog ? SendError(c, call.xid, AcceptStat::PROG_UNAVAIL)
                : call.vers != DEVICE_VERSION
                    ? SendError(c, call.xid, AcceptStat::PROG_MISMATCH, DEVICE_VERSION, DEVICE_VERSION)
                    : handle(call, d);
    if (!open) return;
    if (record.capacity() > 256 * 1024) record = {};  // a long message's room is given back
  }
}

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void CoreConnection(int fd) {
  CoreSession s;
  s.connection = std::make_shared<Connection>();
  s.connection->fd = fd;
  CallLoop(*s.connection, DEVICE_CORE, [&](const Call &call, Decoder &d) { return HandleCoreCall(s, call, d); });
  DestroyAllLinks(s);
}

void AbortConnection(int fd) {
  Connection c;
  c.fd = fd;
  CallLoop(c, DEVICE_ASYNC, [&](const Call &call, Decoder &d) {
    if (call.proc == PROC_NULL) {
      Reply r;
      r.xid = call.xid;
      return SendReply(c, r);
    }
    if (call.proc != DEVICE_ABORT) return SendError(c, call.xid, AcceptStat::PROC_UNAVAIL);
    int32_t lid = GetI32(d);
    if (d.failed) return SendError(c, call.xid, AcceptStat::GARBAGE_ARGS);
    return SendResults(c, call.xid, ErrorResp{AbortRead(lid)});
  });
}

template <typename Serve>
void AcceptLoop(int listen_fd, Serve serve) {
  Track(listen_fd);
  std::thread([listen_fd, serve] {
    while (!Stopping()) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        return;  // shut down at the end
      }
      if (ConnectionsOpen() >= CONNECTIONS_AT_ONCE) {
        close(fd);
        continue;
      }
      SetNoDelay(fd);
      Spawn(fd, serve);
    }
  }).detach();
}

}  // namespace

int Listen(const std::string &address, uint16_t port, bool udp, std::string *message) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    *message = "not an IPv4 address: " + address;
    return -1;
  }
  int fd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, (sockaddr *)&a, sizeof a) != 0 || (!udp && listen(fd, 128) != 0)) {
    *message = "cannot listen on " + address + ":" + std::to_string(port) + (udp ? " (UDP)" : "") + ": " +
               std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getsockname(fd, (sockaddr *)&a, &size);
  return ntohs(a.sin_port);
}

void ServeCore(int fd) { AcceptLoop(fd, CoreConnection); }

void ServeAbort(int fd) { AcceptLoop(fd, AbortConnection); }

void ServePortmapper(int tcp_fd, int udp_fd, uint16_t core_port) {
  AcceptLoop(tcp_fd, [core_port](int fd) {
    Connection c;
    c.fd = fd;
    RecordReader reader = MakeRecordReader(fd);
    std::vector<uint8_t> record;
    while (!Stopping() && ReadRecord(reader, record, 4096, NO_DEADLINE) == IoResult::OK) {
      Decoder d = MakeDecoder(record.data(), record.size());
      std::lock_guard<std::mutex> g(c.write_lock);
      StartRecord(c.out);
      if (!PortmapperAnswer(d, core_port, c.out)) continue;
      if (SendRecord(fd, c.out, DeadlineAfter(SEND_TIMEOUT_MS)) != IoResult::OK) return;
    }
  });
  Track(udp_fd);
  std::thread([udp_fd, core_port] {
    uint8_t datagram[9000];
    while (!Stopping()) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n = recvfrom(udp_fd, datagram, sizeof datagram, 0, (sockaddr *)&from, &size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      Decoder d = MakeDecoder(datagram, (size_t)n);
      Encoder out;
      if (PortmapperAnswer(d, core_port, out))
        sendto(udp_fd, out.bytes.data(), out.bytes.size(), MSG_DONTWAIT, (sockaddr *)&from, size);
    }
  }).detach();
}

bool Stopping() { return stopping.load(); }

bool StopServing(int wait_ms) {
  std::unique_lock<std::mutex> g(threads_lock);
  stopping = true;
  for (int fd : open_fds) shutdown(fd, SHUT_RDWR);
  return thread_ended.wait_for(g, std::chrono::milliseconds(wait_ms), [] { return threads_running == 0; });
}

}  // namespace station
