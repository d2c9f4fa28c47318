// device_read: the answer is fetched whole (in chunks of 64 KiB, so memory follows what the
// device says) into the link's unread bytes and handed out by requestSize and termChar.
#include "platform/station/device_read.h"

#include <algorithm>
#include <chrono>
#include "platform/station/link_access.h"
#include "platform/station/replies.h"
#include "platform/station/server.h"

namespace station {
namespace {

using namespace vxi11;

constexpr size_t READ_CHUNK = 64 * 1024;

// Marks the connection's read as pending (device_abort may end it from now on).
void BeginRead(Connection &c, uint32_t xid, int32_t lid) {
  std::lock_guard<std::mutex> g(c.state_lock);
  c.read_pending = true;
  c.read_answered = false;
  c.read_xid = xid;
  c.read_lid = lid;
}

// Ends the pending read; true when device_abort answered it already.
bool EndRead(Connection &c) {
  std::lock_guard<std::mutex> g(c.state_lock);
  c.read_pending = false;
  return c.read_answered;
}

// Waits until the deadline, as a device that has nothing to say does; false when
// device_abort or the server's end came first.
bool WaitOut(Connection &c, int64_t deadline) {
  std::unique_lock<std::mutex> g(c.state_lock);
  while (!c.read_answered && !Stopping()) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return true;
    c.read_ended.wait_for(g, std::chrono::milliseconds(std::min<int64_t>(left, 50)));
  }
  return false;
}

// Fills the link's unread bytes from the device; an error code, or ERR_ABORT when
// device_abort answered the read already.
int32_t FetchAnswer(CoreSession &s, Link &l, const ReadParms &p, uint32_t xid) {
  Connection &c = *s.connection;
  const int64_t deadline = NowMs() + p.io_timeout;
  BeginRead(c, xid, l.lid);
  ViStatus st = VI_ERROR_TMO;
  if (l.target.kind == TARGET_SYSTEM) {
    if (!SystemFree(l, p.flags, p.lock_timeout)) {
      st = VI_ERROR_RSRC_LOCKED;
    } else if (!l.system.output.empty()) {
      l.unread.swap(l.system.output);
      l.system.output.clear();
      l.unread_end = true;
      st = VI_SUCCESS;
    }
  } else {
    if (l.visa_timeout != p.io_timeout && viSetAttribute(l.vi, VI_ATTR_TMO_VALUE, p.io_timeout) >= 0)
      l.visa_timeout = p.io_timeout;
    // In chunks, so that memory follows what the device answers, not what a read asks for.
    const size_t want = std::min<size_t>(p.request_size, DATA_CAP);
    s.read_buffer.resize(READ_CHUNK);
    l.unread.clear();
    for (;;) {
      ViUInt32 ask = (ViUInt32)std::min(want - l.unread.size(), READ_CHUNK), got = 0;
      ViStatus chunk = WithLockWait(l, p.flags, p.lock_timeout, [&] {
        return viRead(l.vi, (ViBuf)s.read_buffer.data(), ask, &got);
      });
      if (chunk < 0) {
        if (l.unread.empty()) st = chunk;
        break;
      }
      st = chunk;
      l.unread.append(s.read_buffer.data(), got);
      l.unread_end = chunk != VI_SUCCESS_MAX_CNT;
      if (l.unread_end || l.unread.size() >= want) break;
    }
  }
  // Nothing came within the simulator's reckoning: the answer is the timeout, once
  // io_timeout has passed as it would on the bus.
  if (st == VI_ERROR_TMO && !WaitOut(c, deadline)) {
    EndRead(c);
    return ERR_ABORT;
  }
  if (EndRead(c)) {
    l.unread.clear();  // the answer of an aborted read is dropped with it
    return ERR_ABORT;
  }
  return ErrorOf(st);
}

// Gives from the unread bytes: up to requestSize, up to and with termChar when asked.
ReadResp Deliver(Link &l, const ReadParms &p, std::string &given) {
  ReadResp r;
  size_t n = std::min<size_t>(l.unread.size(), std::min<size_t>(p.request_size, DATA_CAP));
  if ((p.flags & FLAG_TERMCHRSET) != 0) {
    size_t at = l.unread.find(p.term_char);
    if (at < n) {
      n = at + 1;
      r.reason |= REASON_CHR;
    }
  }
  if (n == l.unread.size() && l.unread_end) r.reason |= REASON_END;
  if (n == p.request_size) r.reason |= REASON_REQCNT;
  given.assign(l.unread, 0, n);
  l.unread.erase(0, n);
  r.data = given;
  return r;
}

}  // namespace

bool DeviceRead(CoreSession &s, Link &l, const ReadParms &p, uint32_t xid) {
  ReadResp r;
  std::string given;
  if (p.request_size == 0) {
    r.reason = REASON_REQCNT;
    return SendResults(*s.connection, xid, r);
  }
  if (l.unread.empty()) {
    r.error = FetchAnswer(s, l, p, xid);
    if (r.error == ERR_ABORT) return true;  // answered by the abort channel, or the server ends
    if (r.error != ERR_NONE) return SendResults(*s.connection, xid, r);
  }
  r = Deliver(l, p, given);
  return SendResults(*s.connection, xid, r);
}

}  // namespace station
