// The links of the core channel, the connections they belong to, and the bounds on both.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include "platform/station/command_module.h"
#include "platform/station/inventory.h"
#include "platform/visa/visa.h"
#include "platform/vxi11/xdr.h"

namespace station {

constexpr int LINKS_PER_CONNECTION = 64;
constexpr int LINKS_IN_ALL = 1024;
// The bytes of device_write messages still waiting for their END, of all links together.
constexpr size_t PENDING_MESSAGE_BYTES = 64u << 20;

// A core-channel connection. Its replies go out from its own thread, except the one to a
// read that device_abort ends, which the abort channel sends.
struct Connection {
  int fd = -1;
  std::mutex write_lock;  // a reply goes out whole
  vxi11::Encoder out;     // under write_lock
  std::mutex state_lock;  // the pending read below
  std::condition_variable read_ended;  // device_abort answered the pending read
  bool read_pending = false;
  bool read_answered = false;  // by the abort channel: the connection's thread stays silent
  uint32_t read_xid = 0;
  int32_t read_lid = 0;
};

struct Link {
  int32_t lid = 0;
  Target target{};
  ViSession vi = VI_NULL;   // the VISA session (for the System instrument, on the LA 0 resource)
  bool locked = false;      // this link holds the device's lock
  std::string message;      // device_write pieces until END
  std::string unread;       // read but not yet given, after a termChar
  bool unread_end = false;  // unread ends the device's answer
  ViUInt32 visa_timeout = 2000;  // the session's VI_ATTR_TMO_VALUE as last set
  SystemInstrument system;
};

// The VISA resource manager every link's session is opened by.
extern ViSession resource_manager;
// The port of the abort channel, for create_link's answer.
extern uint16_t abort_port;

// Counts a new link against the bound of all links; false when it is reached.
bool ReserveLink();
void ReleaseLink();
// Counts bytes of a message being made against PENDING_MESSAGE_BYTES; false past it.
bool ReserveMessageBytes(size_t bytes);
void ReleaseMessageBytes(size_t bytes);
// A link id never given before in this process.
int32_t NewLinkId();
// Which connection a link belongs to, for device_abort.
void RegisterLink(int32_t lid, const std::shared_ptr<Connection> &connection);
void UnregisterLink(int32_t lid);
// Ends the pending read of that link with error 23 and answers it; the error code of
// device_abort (invalid link when no link has that id).
int32_t AbortRead(int32_t lid);


}  // namespace station
