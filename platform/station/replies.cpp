// Reply headers without results.
#include "platform/station/replies.h"

namespace station {

bool SendReply(Connection &c, const vxi11::Reply &reply) {
  std::lock_guard<std::mutex> g(c.write_lock);
  vxi11::StartRecord(c.out);
  vxi11::PutReply(c.out, reply);
  return vxi11::SendRecord(c.fd, c.out, vxi11::DeadlineAfter(SEND_TIMEOUT_MS)) == vxi11::IoResult::OK;
}

bool SendError(Connection &c, uint32_t xid, vxi11::AcceptStat stat, uint32_t low, uint32_t high) {
  vxi11::Reply r;
  r.xid = xid;
  r.accept = stat;
  r.low = low;
  r.high = high;
  return SendReply(c, r);
}

void SendReadAborted(Connection &c, uint32_t xid) {
  vxi11::ReadResp aborted;
  aborted.error = vxi11::ERR_ABORT;
  SendResults(c, xid, aborted);
}

}  // namespace station
