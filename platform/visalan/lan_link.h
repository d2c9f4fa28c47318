// One VXI-11 link: a TCP connection of its own to a server's core channel, with a link made
// on it. Every call has a deadline; a call that misses it, or a connection the server
// ends, leaves the link broken, and it is made again before the next call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/visalan/lan_names.h"
#include "platform/visa/visa.h"

// device_read's reasons for ending.
constexpr uint32_t kReasonRequestCount = 1;
constexpr uint32_t kReasonTermChar = 2;
constexpr uint32_t kReasonEnd = 4;

struct LanLink;

// Connects to a's host (through its portmapper unless a names the port) and creates a link
// to a's device, waiting up to lock_timeout_ms for another link's lock when lock is set.
// Fails with the status and, in *why, the reason for the trace.
ViStatus lan_link_open(const LanAddress &a, bool lock, uint32_t lock_timeout_ms, uint32_t timeout_ms,
                       LanLink **out, std::string *why);
// A link made already on a connected socket fd, which it then owns: for the reply decoding's
// fuzz target.
LanLink *lan_link_on(int fd, int32_t lid, size_t max_write);
// Destroys the link (without waiting long for a server that does not answer) and closes.
void lan_link_close(LanLink *link);
// True once a call missed its deadline or the connection ended.
bool lan_link_broken(const LanLink *link);
// The largest piece the server takes in one device_write.
size_t lan_link_max_write(const LanLink *link);

// One device_write of size bytes (at most lan_link_max_write), END set on it when end is.
ViStatus lan_link_write(LanLink *link, const void *data, size_t size, bool end, uint32_t timeout_ms, size_t *written);
// One device_read of at most size bytes; termchar >= 0 ends it on that byte. *reason: the
// reason bits of the reply.
ViStatus lan_link_read(LanLink *link, void *data, size_t size, int termchar, uint32_t timeout_ms, size_t *got,
                       uint32_t *reason);
ViStatus lan_link_readstb(LanLink *link, uint32_t timeout_ms, uint8_t *stb);
ViStatus lan_link_trigger(LanLink *link, uint32_t timeout_ms);
ViStatus lan_link_clear(LanLink *link, uint32_t timeout_ms);
// device_lock, waiting up to lock_timeout_ms for another link's lock.
ViStatus lan_link_lock(LanLink *link, uint32_t lock_timeout_ms);
ViStatus lan_link_unlock(LanLink *link, uint32_t timeout_ms);
