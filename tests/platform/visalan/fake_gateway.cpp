// The fake gateway's server: a thread per connection, built on the shared codec.
#include "tests/platform/visalan/fake_gateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/vxi11/core.h"
#include "platform/vxi11/record.h"
#include "platform/vxi11/rpc.h"

using namespace vxi11;

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Works out what a finished message leaves to be read. Trailing newlines and carriage returns are
// dropped first, so "*IDN?\r\n" and "*IDN?" match alike. A message that is not recognised gives an
// empty string, which adds nothing to the link's output. The caller already holds the gateway's
// mutex, which is not recursive, so nothing here may lock it.
std::string answer_of(const std::string &message, FakeGateway &g, int *selected) {
  std::string m = message;
  while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
  if (m == "*IDN?") return "FAKE,DMM-579,0,1.0\n";
  if (m == "VXI:CONF:DLIS?") return g.dlist;
  if (m == "VXI:CONF:LADD?") return g.ladd;
  // The choice is kept per link: "VXI:SEL 9" stores 9 and answers nothing, and a later
  // "VXI:CONF:INF?" on the same link looks up entry 9.
  if (m.rfind("VXI:SEL ", 0) == 0) {
    *selected = std::stoi(m.substr(8));
    return "";
  }
  // The count comes first because indexing the map with an absent key would insert an empty entry.
  if (m == "VXI:CONF:INF?") return g.info.count(*selected) ? g.info[*selected] : "";
  if (m.rfind("BIG? ", 0) == 0) return std::string(std::stoul(m.substr(5)), 'x') + "\n";
  if (m == "TERM?") return "ab\ncd\n";
  return "";
}

}  // namespace

// Binds a loopback socket and starts the accepting thread last, once the listener and port are
// set. False means that no thread is running.
bool FakeGateway::Start(bool ipv6) {
  listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  sockaddr_storage a{};
  socklen_t size = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (ipv6) {
    auto *a6 = (sockaddr_in6 *)&a;
    a6->sin6_family = AF_INET6;
    a6->sin6_addr = in6addr_loopback;
  } else {
    auto *a4 = (sockaddr_in *)&a;
    a4->sin_family = AF_INET;
    a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  // The address is zeroed, so its port is 0 and the system picks a free one; getsockname then
  // writes the chosen port back into it.
  if (bind(listener_, (sockaddr *)&a, size) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, (sockaddr *)&a, &size) != 0)
    return false;
  port = ntohs(ipv6 ? ((sockaddr_in6 *)&a)->sin6_port : ((sockaddr_in *)&a)->sin_port);
  acceptor_ = std::thread([this] { Accept(); });
  return true;
}

// The exchange makes a second call return at once. The order matters: the acceptor is joined
// first, as only it adds to the descriptors and threads walked afterwards.
void FakeGateway::Stop() {
  if (stopping_.exchange(true)) return;
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> g(lock);
    // Shutting a socket down wakes a server thread that waits without a deadline for its next
    // record. The mutex is released before the joins, since those threads may need it to finish.
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread &t : servers_) t.join();
  // Closed only after the joins, so no descriptor number can be reused while a thread still works
  // with it.
  for (int fd : fds_) close(fd);
  if (listener_ >= 0) close(listener_);
}

void FakeGateway::Accept() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // Polling in steps of 50 ms lets the loop notice the stop flag even if nobody connects.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections;
    std::lock_guard<std::mutex> g(lock);
    fds_.push_back(fd);
    servers_.emplace_back([this, fd] { Serve(fd); });
  }
}

// Serves one connection, one call at a time: read a record, decode it, run the procedure, send the
// reply. Links and the instrument lock are shared between connections, while the buffers and the
// list of links made here belong to this thread.
void FakeGateway::Serve(int fd) {
  RecordReader reader = MakeRecordReader(fd);
  std::vector<uint8_t> record;
  std::vector<int32_t> mine;  // the links made on this connection
  Encoder out;
  for (;;) {
    if (ReadRecord(reader, record, RECORD_CAP, NO_DEADLINE) != IoResult::OK) break;
    Decoder d = MakeDecoder(record.data(), record.size());
    Call call;
    // A malformed call or one for another program ends the connection without a reply.
    if (GetCall(d, &call) != CallCheck::OK || call.prog != DEVICE_CORE) break;
    {
      std::lock_guard<std::mutex> g(lock);
      procedures.push_back(call.proc);
    }
    StartRecord(out);
    Reply reply;
    reply.xid = call.xid;
    // The reply header goes in before the switch, so each case only appends its own result.
    PutReply(out, reply);
    bool closing = false;
    // The instruments' one lock: taken when free or held, waited for with WAITLOCK.
    auto allowed = [&](int32_t lid, int32_t flags, uint32_t lock_timeout) {
      // The lock is tested before the time, so even a timeout of 0 gets one try. Callers must not
      // hold the mutex here, or the wait would stall the other connections.
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_timeout);
      for (;;) {
        int holder = locked_by;
        if (holder == 0 || holder == lid) return true;
        if (!(flags & FLAG_WAITLOCK) || std::chrono::steady_clock::now() >= until) return false;
        sleep_ms(5);
      }
    };
    switch (call.proc) {
      case CREATE_LINK: {
        CreateLinkParms p;
        Get(d, &p);
        CreateLinkResp r;
        std::lock_guard<std::mutex> g(lock);
        if (!linkable.count(std::string(p.device))) {
          r.error = ERR_NOT_ACCESSIBLE;
        } else {
          // Numbers come from one counter under the mutex, so they are unique across connections
          // and the lock can name its holder by link alone.
          r.lid = next_lid_++;
          r.max_recv_size = max_recv;
          links_[r.lid].device = std::string(p.device);
          mine.push_back(r.lid);
          if (p.lock_device) {
            int expected = 0;
            if (!locked_by.compare_exchange_strong(expected, r.lid)) r.error = ERR_LOCKED;
          }
        }
        Put(out, r);
        break;
      }
      case DEVICE_WRITE: {
        WriteParms p;
        Get(d, &p);
        WriteResp r;
        if (before_write) before_write();
        if (!allowed(p.lid, p.flags, p.lock_timeout)) {
          r.error = ERR_LOCKED;
        } else {
          std::lock_guard<std::mutex> g(lock);
          Link &l = links_[p.lid];
          pieces.push_back(std::string(p.data) + ((p.flags & FLAG_END) ? " END" : ""));
          l.message += std::string(p.data);
          // Pieces gather until one carries the end flag: "*ID" followed by "N?\n" with the flag
          // is answered as "*IDN?".
          if (p.flags & FLAG_END) {
            l.output += answer_of(l.message, *this, &l.selected);
            l.message.clear();
          }
          r.size = (uint32_t)p.data.size();
        }
        Put(out, r);
        break;
      }
      case DEVICE_READ: {
        ReadParms p;
        Get(d, &p);
        ReadResp r;
        std::string data;
        // Taken once, before any wait for the lock, so a later change applies to a later read.
        ReadFault fault = read_fault;
        if (!allowed(p.lid, p.flags, p.lock_timeout)) {
          r.error = ERR_LOCKED;
        } else {
          std::unique_lock<std::mutex> g(lock);
          Link &l = links_[p.lid];
          if (l.output.empty()) {
            // Released before sleeping so that other connections go on. The sleep is capped: an
            // io_timeout of 2000 is reported as expired after 100 ms.
            g.unlock();
            sleep_ms((int)std::min<uint32_t>(p.io_timeout, 100));
            r.error = ERR_IO_TIMEOUT;
          } else {
            size_t n = std::min<size_t>(p.request_size, l.output.size());
            if (p.flags & FLAG_TERMCHRSET) {
              size_t t = l.output.find(p.term_char);
              // With "ab\ncd\n" waiting, 64 bytes requested and newline as terminator, t is 2 and
              // n becomes 3: "ab\n" goes out with REASON_CHR alone, as "cd\n" remains.
              if (t != std::string::npos && t < n) {
                n = t + 1;
                r.reason |= REASON_CHR;
              }
            }
            data = l.output.substr(0, n);
            l.output.erase(0, n);
            if (l.output.empty()) r.reason |= REASON_END;
            else if (n == p.request_size) r.reason |= REASON_REQCNT;
          }
        }
        // The faults apply after the output was consumed, so a read that gets no proper reply has
        // still used up its data.
        if (fault == ReadFault::LARGER) data += "and more than was asked for";
        r.data = data;
        if (fault == ReadFault::SILENT) continue;
        if (fault == ReadFault::CLOSE) {
          // The break leaves only the switch; this flag then ends the loop before anything is
          // sent.
          closing = true;
          break;
        }
        if (fault == ReadFault::HUGE_MARK) {
          // Sent raw where a record mark belongs: the top bit marks the last fragment and the
          // other 31 bits announce a length of 2147483647 bytes, none of which follow.
          WriteAll(fd, "\xFF\xFF\xFF\xFF", 4, DeadlineAfter(1000));
          continue;
        }
        if (fault == ReadFault::GARBAGE) {
          Encoder junk;
          StartRecord(junk);
          junk.bytes.insert(junk.bytes.end(), {'n', 'o', 't', ' ', 'r', 'p', 'c', '!'});
          SendRecord(fd, junk, DeadlineAfter(1000));
          continue;
        }
        if (fault == ReadFault::STALE_FIRST) {
          Encoder stale;
          StartRecord(stale);
          Reply old;
          // The previous call's id marks this reply as not belonging to the current call; the
          // proper reply still follows it.
          old.xid = call.xid - 1;
          PutReply(stale, old);
          Put(stale, ReadResp{0, REASON_END, "STALE\n"});
          SendRecord(fd, stale, DeadlineAfter(1000));
        }
        if (fault == ReadFault::LATE) sleep_ms(late_ms);
        Put(out, r);
        break;
      }
      case DEVICE_READSTB: {
        GenericParms p;
        Get(d, &p);
        ReadStbResp r;
        if (!allowed(p.lid, p.flags, p.lock_timeout)) r.error = ERR_LOCKED;
        else r.stb = (uint8_t)stb.load();
        Put(out, r);
        break;
      }
      case DEVICE_TRIGGER:
      case DEVICE_CLEAR: {
        GenericParms p;
        Get(d, &p);
        ErrorResp r;
        if (!allowed(p.lid, p.flags, p.lock_timeout)) r.error = ERR_LOCKED;
        else if (call.proc == DEVICE_CLEAR) {
          std::lock_guard<std::mutex> g(lock);
          links_[p.lid].output.clear();
        }
        Put(out, r);
        break;
      }
      case DEVICE_LOCK: {
        LockParms p;
        Get(d, &p);
        ErrorResp r;
        int expected = 0;
        // A failed exchange leaves the present holder in expected, so a link that already holds
        // the lock succeeds again, while one overtaken since the check gets ERR_LOCKED.
        if (!allowed(p.lid, p.flags, p.lock_timeout) ||
            (!locked_by.compare_exchange_strong(expected, p.lid) && expected != p.lid))
          r.error = ERR_LOCKED;
        Put(out, r);
        break;
      }
      case DEVICE_UNLOCK: {
        int32_t lid = GetI32(d);
        int expected = lid;
        ErrorResp r;
        if (!locked_by.compare_exchange_strong(expected, 0)) r.error = ERR_NOT_LOCKED;
        Put(out, r);
        break;
      }
      case DESTROY_LINK: {
        int32_t lid = GetI32(d);
        int expected = lid;
        // Frees the lock only if this link holds it; otherwise nothing changes and the reply is
        // still a success.
        locked_by.compare_exchange_strong(expected, 0);
        Put(out, ErrorResp{});
        break;
      }
      default: {
        // Starts the record afresh, because the header already in it says the call was accepted.
        StartRecord(out);
        reply.accept = AcceptStat::PROC_UNAVAIL;
        PutReply(out, reply);
      }
    }
    if (closing) break;
    if (SendRecord(fd, out, DeadlineAfter(5000)) != IoResult::OK) break;
  }
  // A closed connection lets go of its links' lock.
  for (int32_t lid : mine) {
    int expected = lid;
    locked_by.compare_exchange_strong(expected, 0);
  }
  // Only shut down, not closed: the descriptor is still listed for Stop, which closes it.
  shutdown(fd, SHUT_RDWR);
}
