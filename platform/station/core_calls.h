// The procedures of DEVICE_CORE on one connection's links.
#pragma once
#include <map>
#include <memory>
#include <string>
#include "platform/station/links.h"
#include "platform/vxi11/rpc.h"
#include "platform/vxi11/xdr.h"

namespace station {

// One core-channel connection's links.
struct CoreSession {
  std::shared_ptr<Connection> connection;
  std::map<int32_t, std::unique_ptr<Link>> links;
  std::string read_buffer;
};

// Answers one call of DEVICE_CORE version 1 whose arguments d holds; false when the
// connection is to be closed (a reply could not be sent).
bool HandleCoreCall(CoreSession &s, const vxi11::Call &call, vxi11::Decoder &d);
// Destroys every link of the connection, giving back their locks.
void DestroyAllLinks(CoreSession &s);

}  // namespace station
