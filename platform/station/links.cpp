// The registry of links across connections: the bound on all links, link ids, and device_abort.
#include "platform/station/links.h"

#include <map>
#include "platform/station/replies.h"
#include "platform/vxi11/core.h"

namespace station {

ViSession resource_manager = VI_NULL;
uint16_t abort_port = 0;

namespace {

// Guards the counters and the map below. AbortRead lets it go before it takes a connection's
// state_lock.
std::mutex registry_lock;
int links_in_all = 0;
size_t message_bytes = 0;
int32_t last_lid = 0;
// Weak, so a registered link does not keep its connection alive; AbortRead reports one that is
// gone as an invalid link.
std::map<int32_t, std::weak_ptr<Connection>> connection_of;

}  // namespace

bool ReserveLink() {
  std::lock_guard<std::mutex> g(registry_lock);
  if (links_in_all >= LINKS_IN_ALL) return false;
  ++links_in_all;
  return true;
}

void ReleaseLink() {
  std::lock_guard<std::mutex> g(registry_lock);
  --links_in_all;
}

bool ReserveMessageBytes(size_t bytes) {
  std::lock_guard<std::mutex> g(registry_lock);
  // Subtracting cannot wrap, as message_bytes stays within the bound, while adding a huge count
  // could. With 10 bytes left, 10 are accepted and 11 refused.
  if (bytes > PENDING_MESSAGE_BYTES - message_bytes) return false;
  message_bytes += bytes;
  return true;
}

void ReleaseMessageBytes(size_t bytes) {
  std::lock_guard<std::mutex> g(registry_lock);
  message_bytes -= bytes;
}

int32_t NewLinkId() {
  std::lock_guard<std::mutex> g(registry_lock);
  if (++last_lid <= 0) last_lid = 1;
  return last_lid;
}

void RegisterLink(int32_t lid, const std::shared_ptr<Connection> &connection) {
  std::lock_guard<std::mutex> g(registry_lock);
  connection_of[lid] = connection;
}

void UnregisterLink(int32_t lid) {
  std::lock_guard<std::mutex> g(registry_lock);
  connection_of.erase(lid);
}

int32_t AbortRead(int32_t lid) {
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> g(registry_lock);
    auto at = connection_of.find(lid);
    if (at != connection_of.end()) c = at->second.lock();
  }
  if (!c) return vxi11::ERR_INVALID_LINK;
  std::lock_guard<std::mutex> g(c->state_lock);
  // Under state_lock either the read ends first and nothing is sent here, or this answers and the
  // reading thread stays silent. read_answered also stops a second abort from replying again. With
  // no read pending the call still succeeds.
  if (c->read_pending && c->read_lid == lid && !c->read_answered) {
    c->read_answered = true;
    SendReadAborted(*c, c->read_xid);
    c->read_ended.notify_all();
  }
  return vxi11::ERR_NONE;
}

}  // namespace station
