// The listening sockets and a thread per connection: the core channel, the abort channel
// and, when asked, the portmapper; and the server's orderly end.
#pragma once
#include <cstdint>
#include <string>

namespace station {

// At most this many connections at once, of all channels; one more is closed at once.
constexpr int CONNECTIONS_AT_ONCE = 512;

// A TCP (or UDP) socket bound to address:port (0: a free one) and listening; -1 with a message.
int Listen(const std::string &address, uint16_t port, bool udp, std::string *message);
uint16_t PortOf(int fd);

// Accepts connections on fd until the end, serving each on a thread of its own.
void ServeCore(int fd);
void ServeAbort(int fd);
// Answers GETPORT for the core and abort channels (TCP and UDP on port 111).
void ServePortmapper(int tcp_fd, int udp_fd, uint16_t core_port);

// True once the server is ending: waits stop, connections close.
bool Stopping();
// Ends the server: stops accepting, closes every connection and waits up to wait_ms for
// their threads; true when they all ended.
bool StopServing(int wait_ms);

}  // namespace station
