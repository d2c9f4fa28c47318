// The client side of DEVICE_CORE over the shared codec. Each call gets its own deadline: the
// time the server may take (io_timeout or lock_timeout) and one second for the network. A
// reply is taken only with its call's xid; one that misses its deadline leaves the link
// broken, so that its late reply can never be read as the answer to a later call.
#include "platform/visalan/lan_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/visalan/lan_resolve.h"
#include "platform/visalan/lan_status.h"
#include "platform/vxi11/core.h"
#include "platform/vxi11/portmap.h"
#include "platform/vxi11/record.h"
#include "platform/vxi11/rpc.h"

struct LanLink {
  int fd = -1;
  vxi11::RecordReader reader;
  vxi11::Encoder out;
  std::vector<uint8_t> record;
  uint32_t xid = 0;
  int32_t lid = 0;
  size_t max_write = 0;
  bool linked = false;
  bool broken = false;
  bool first_fragment = false;  // a reply is its first fragment, whatever its mark says
};

namespace {

constexpr int64_t kNetworkMs = 1000;  // what the network may add to the server's own time
constexpr size_t kMinRecvSize = 1024;  // the least maxRecvSize VXI-11 allows a server

// The deadline of a call the server may spend ms on (VI_TMO_INFINITE: none).
int64_t deadline_for(uint64_t ms) {
  if (ms >= 0xFFFFFFFFu) return vxi11::NO_DEADLINE;
  return vxi11::NowMs() + (int64_t)ms + kNetworkMs;
}

std::string errno_text(int error) { return std::strerror(error); }

// A TCP connection to host:port within the deadline, or -1 with the reason in *why.
int connect_to(const std::string &host, uint16_t port, int64_t deadline, std::string *why) {
  addrinfo *found = lan_resolve(host, port, deadline, why);
  if (found == nullptr) return -1;
  int fd = -1;
  int error = 0;
  for (addrinfo *a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
      for (;;) {
        int64_t left = deadline == vxi11::NO_DEADLINE ? -1 : deadline - vxi11::NowMs();
        if (deadline != vxi11::NO_DEADLINE && left <= 0) {
          error = ETIMEDOUT;
          break;
        }
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, left < 0 || left > 1000000 ? 1000000 : (int)left);
        if (n < 0 && errno == EINTR) continue;
        socklen_t size = sizeof error;
        if (n > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) break;
        if (n < 0) error = errno;
        if (n != 0) break;
      }
    } else {
      error = errno;
    }
    if (error != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;  // IPv6
    *why = "cannot connect to " + shown + ":" + std::to_string(port) + ": " + errno_text(error);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // a call is one small record
  return fd;
}

// What a failed send or receive makes of the link.
ViStatus io_failure(LanLink *l, vxi11::IoResult r, std::string *why) {
  l->broken = true;
  if (why) *why = vxi11::IoResultText(r);
  switch (r) {
    case vxi11::IoResult::TIMEOUT: return VI_ERROR_TMO;
    case vxi11::IoResult::TOO_LONG: return VI_ERROR_IO;
    default: return VI_ERROR_CONN_LOST;
  }
}

// One call of prog: the arguments put by args, the reply's results decoded by results
// (false: they did not decode). Replies to earlier calls are passed over.
template <typename Args, typename Results>
ViStatus call(LanLink *l, uint32_t prog, uint32_t vers, uint32_t proc, int64_t deadline, Args args, Results results,
              std::string *why = nullptr) {
  if (l->broken) return VI_ERROR_CONN_LOST;
  const uint32_t xid = ++l->xid;
  vxi11::StartRecord(l->out);
  vxi11::PutCall(l->out, vxi11::Call{xid, prog, vers, proc});
  args(l->out);
  vxi11::IoResult r = vxi11::SendRecord(l->fd, l->out, deadline);
  if (r != vxi11::IoResult::OK) return io_failure(l, r, why);
  for (;;) {
    bool last = true;
    r = l->first_fragment ? vxi11::ReadFragment(l->reader, l->record, vxi11::RECORD_CAP, deadline, &last)
                          : vxi11::ReadRecord(l->reader, l->record, vxi11::RECORD_CAP, deadline);
    if (r != vxi11::IoResult::OK) return io_failure(l, r, why);
    vxi11::Decoder d = vxi11::MakeDecoder(l->record.data(), l->record.size());
    vxi11::Reply reply;
    if (!vxi11::GetReply(d, &reply)) {
      l->broken = true;  // not RPC: nothing after it can be trusted
      if (why) *why = "a reply that is no RPC reply";
      return VI_ERROR_IO;
    }
    if (reply.xid != xid) continue;
    if (!reply.accepted || reply.accept != vxi11::AcceptStat::SUCCESS) {
      if (why) *why = "the server refused the call";
      return reply.accepted && reply.accept == vxi11::AcceptStat::PROC_UNAVAIL ? VI_ERROR_NSUP_OPER : VI_ERROR_IO;
    }
    if (!results(d)) {
      if (why) *why = "a reply whose results do not decode";
      return VI_ERROR_IO;
    }
    return VI_SUCCESS;
  }
}

template <typename Args, typename Results>
ViStatus core(LanLink *l, uint32_t proc, int64_t deadline, Args args, Results results, std::string *why = nullptr) {
  return call(l, vxi11::DEVICE_CORE, vxi11::DEVICE_VERSION, proc, deadline, args, results, why);
}

// The port of the host's VXI-11 core channel, from its portmapper; 0 with the reason.
uint16_t core_port(const std::string &host, int64_t deadline, std::string *why) {
  LanLink pm;
  pm.fd = connect_to(host, vxi11::PMAP_PORT, deadline, why);
  if (pm.fd < 0) {
    *why = "no portmapper: " + *why;
    return 0;
  }
  pm.reader = vxi11::MakeRecordReader(pm.fd);
  pm.first_fragment = true;  // some portmappers leave the last-fragment bit out of their reply
  uint32_t port = 0;
  std::string failure;
  ViStatus st = call(
      &pm, vxi11::PMAP_PROG, vxi11::PMAP_VERS, vxi11::PMAP_GETPORT, deadline,
      [](vxi11::Encoder &e) {
        vxi11::Put(e, vxi11::Mapping{vxi11::DEVICE_CORE, vxi11::DEVICE_VERSION, vxi11::PMAP_IPPROTO_TCP, 0});
      },
      [&](vxi11::Decoder &d) {
        port = vxi11::GetU32(d);
        return !d.failed;
      },
      &failure);
  close(pm.fd);
  if (st < 0) {
    *why = "the portmapper of " + host + " did not answer: " + failure;
    return 0;
  }
  if (port == 0 || port > 65535) {
    *why = "the portmapper of " + host + " knows no VXI-11 server";
    return 0;
  }
  return (uint16_t)port;
}

}  // namespace

ViStatus lan_link_open(const LanAddress &a, bool lock, uint32_t lock_timeout_ms, uint32_t timeout_ms, LanLink **out,
                       std::string *why) {
  *out = nullptr;
  const int64_t deadline = deadline_for((uint64_t)timeout_ms + (lock ? lock_timeout_ms : 0));
  uint16_t port = a.port != 0 ? a.port : core_port(a.host, deadline, why);
  if (port == 0) return VI_ERROR_RSRC_NFOUND;
  auto *l = new LanLink;
  l->fd = connect_to(a.host, port, deadline, why);
  if (l->fd < 0) {
    delete l;
    return VI_ERROR_RSRC_NFOUND;
  }
  l->reader = vxi11::MakeRecordReader(l->fd);
  vxi11::CreateLinkResp resp;
  std::string failure;
  ViStatus st = core(
      l, vxi11::CREATE_LINK, deadline,
      [&](vxi11::Encoder &e) {
        vxi11::Put(e, vxi11::CreateLinkParms{(int32_t)getpid(), lock, lock ? lock_timeout_ms : 0, a.device});
      },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); }, &failure);
  if (st >= 0 && resp.error != 0) {
    st = lan_status_of(resp.error);
    failure = std::string("create_link: ") + vxi11::DeviceErrorText(resp.error);
  }
  if (st < 0) {
    *why = "device " + a.device + " on " + a.host + ":" + std::to_string(port) + ": " + failure;
    lan_link_close(l);
    return st;
  }
  l->lid = resp.lid;
  l->linked = true;
  l->max_write = std::clamp<size_t>(resp.max_recv_size, kMinRecvSize, vxi11::DATA_CAP);
  *out = l;
  return VI_SUCCESS;
}

LanLink *lan_link_on(int fd, int32_t lid, size_t max_write) {
  auto *l = new LanLink;
  l->fd = fd;
  l->reader = vxi11::MakeRecordReader(fd);
  l->lid = lid;
  l->linked = true;
  l->max_write = std::clamp<size_t>(max_write, kMinRecvSize, vxi11::DATA_CAP);
  return l;
}

void lan_link_close(LanLink *l) {
  if (l == nullptr) return;
  if (l->linked && !l->broken) {
    core(
        l, vxi11::DESTROY_LINK, vxi11::NowMs() + kNetworkMs, [&](vxi11::Encoder &e) { vxi11::PutI32(e, l->lid); },
        [](vxi11::Decoder &d) {
          vxi11::ErrorResp r;
          return vxi11::Get(d, &r);
        });
  }
  if (l->fd >= 0) close(l->fd);
  delete l;
}

bool lan_link_broken(const LanLink *l) { return l->broken; }

size_t lan_link_max_write(const LanLink *l) { return l->max_write; }

ViStatus lan_link_write(LanLink *l, const void *data, size_t size, bool end, uint32_t timeout_ms, size_t *written) {
  *written = 0;
  vxi11::WriteResp resp;
  ViStatus st = core(
      l, vxi11::DEVICE_WRITE, deadline_for(timeout_ms),
      [&](vxi11::Encoder &e) {
        vxi11::Put(e, vxi11::WriteParms{l->lid, timeout_ms, 0, end ? vxi11::FLAG_END : 0,
                                        std::string_view((const char *)data, size)});
      },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); });
  if (st < 0) return st;
  if (resp.size > size) return VI_ERROR_IO;  // more taken than was sent: a server out of step
  *written = resp.size;
  return lan_status_of(resp.error);
}

ViStatus lan_link_read(LanLink *l, void *data, size_t size, int termchar, uint32_t timeout_ms, size_t *got,
                       uint32_t *reason) {
  *got = 0;
  *reason = 0;
  vxi11::ReadResp resp;
  ViStatus st = core(
      l, vxi11::DEVICE_READ, deadline_for(timeout_ms),
      [&](vxi11::Encoder &e) {
        vxi11::Put(e, vxi11::ReadParms{l->lid, (uint32_t)std::min(size, vxi11::DATA_CAP), timeout_ms, 0,
                                       termchar >= 0 ? vxi11::FLAG_TERMCHRSET : 0, (char)(termchar & 0xFF)});
      },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); });
  if (st < 0) return st;
  if (resp.data.size() > size) return VI_ERROR_IO;  // a reply larger than asked
  std::memcpy(data, resp.data.data(), resp.data.size());
  *got = resp.data.size();
  *reason = (uint32_t)resp.reason;
  return lan_status_of(resp.error);
}

ViStatus lan_link_readstb(LanLink *l, uint32_t timeout_ms, uint8_t *stb) {
  vxi11::ReadStbResp resp;
  ViStatus st = core(
      l, vxi11::DEVICE_READSTB, deadline_for(timeout_ms),
      [&](vxi11::Encoder &e) { vxi11::Put(e, vxi11::GenericParms{l->lid, 0, 0, timeout_ms}); },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); });
  if (st < 0) return st;
  *stb = resp.stb;
  return lan_status_of(resp.error);
}

namespace {

// device_trigger and device_clear: a generic call with an error for its result.
ViStatus generic(LanLink *l, uint32_t proc, uint32_t timeout_ms) {
  vxi11::ErrorResp resp;
  ViStatus st = core(
      l, proc, deadline_for(timeout_ms),
      [&](vxi11::Encoder &e) { vxi11::Put(e, vxi11::GenericParms{l->lid, 0, 0, timeout_ms}); },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); });
  return st < 0 ? st : lan_status_of(resp.error);
}

}  // namespace

ViStatus lan_link_trigger(LanLink *l, uint32_t timeout_ms) { return generic(l, vxi11::DEVICE_TRIGGER, timeout_ms); }

ViStatus lan_link_clear(LanLink *l, uint32_t timeout_ms) { return generic(l, vxi11::DEVICE_CLEAR, timeout_ms); }

ViStatus lan_link_lock(LanLink *l, uint32_t lock_timeout_ms) {
  vxi11::ErrorResp resp;
  ViStatus st = core(
      l, vxi11::DEVICE_LOCK, deadline_for(lock_timeout_ms),
      [&](vxi11::Encoder &e) { vxi11::Put(e, vxi11::LockParms{l->lid, vxi11::FLAG_WAITLOCK, lock_timeout_ms}); },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); });
  return st < 0 ? st : lan_status_of(resp.error);
}

ViStatus lan_link_unlock(LanLink *l, uint32_t timeout_ms) {
  vxi11::ErrorResp resp;
  ViStatus st = core(
      l, vxi11::DEVICE_UNLOCK, deadline_for(timeout_ms), [&](vxi11::Encoder &e) { vxi11::PutI32(e, l->lid); },
      [&](vxi11::Decoder &d) { return vxi11::Get(d, &resp); });
  return st < 0 ? st : lan_status_of(resp.error);
}
