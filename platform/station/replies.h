// Replies on a connection: accepted with results, the RPC errors, and the aborted read.
#pragma once
#include <cstdint>
#include <mutex>
#include "platform/station/links.h"
#include "platform/vxi11/core.h"
#include "platform/vxi11/record.h"
#include "platform/vxi11/rpc.h"

namespace station {

// How long a reply may take to go out before the connection is given up.
constexpr uint32_t SEND_TIMEOUT_MS = 10000;

// An accepted reply with the results v (a codec structure); false when it could not be sent.
template <typename Results>
bool SendResults(Connection &c, uint32_t xid, const Results &v) {
  std::lock_guard<std::mutex> g(c.write_lock);
  vxi11::StartRecord(c.out);
  vxi11::Reply r;
  r.xid = xid;
  vxi11::PutReply(c.out, r);
  vxi11::Put(c.out, v);
  bool sent = vxi11::SendRecord(c.fd, c.out, vxi11::DeadlineAfter(SEND_TIMEOUT_MS)) == vxi11::IoResult::OK;
  if (c.out.bytes.capacity() > 256 * 1024) c.out.bytes = {};  // a long answer's room is given back
  return sent;
}

// A reply with no results (the null procedure), or an RPC error.
bool SendReply(Connection &c, const vxi11::Reply &reply);
bool SendError(Connection &c, uint32_t xid, vxi11::AcceptStat stat, uint32_t low = 0, uint32_t high = 0);
// device_read's answer when device_abort ended it: error 23.
void SendReadAborted(Connection &c, uint32_t xid);

}  // namespace station
