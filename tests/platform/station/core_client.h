// A small VXI-11 client over the codec, for the tests and the benchmark: one call at a time
// on a TCP connection to 127.0.0.1.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "platform/vxi11/core.h"
#include "platform/vxi11/record.h"
#include "platform/vxi11/rpc.h"

struct CoreClient {
  int fd = -1;
  vxi11::RecordReader reader;
  uint32_t xid = 0;
  vxi11::Encoder out;
  std::vector<uint8_t> reply;
  CoreClient() = default;
  CoreClient(const CoreClient &) = delete;
  ~CoreClient();
};

// Connects to 127.0.0.1:port.
bool Connect(CoreClient &c, uint16_t port);
// Sends a call whose arguments put writes, without waiting for its reply.
bool Send(CoreClient &c, uint32_t prog, uint32_t proc, const std::function<void(vxi11::Encoder &)> &put);
// Reads the next reply; its header into *reply, its results left in *results.
bool Receive(CoreClient &c, vxi11::Reply *reply, vxi11::Decoder *results, uint32_t timeout_ms = 15000);
// Both; true when the call was accepted and succeeded.
bool RoundTrip(CoreClient &c, uint32_t prog, uint32_t proc, const std::function<void(vxi11::Encoder &)> &put,
          vxi11::Decoder *results, uint32_t timeout_ms = 15000);

// The core procedures the tests use most; each returns the VXI-11 error code, or -1 when
// the call itself failed.
int32_t CreateLink(CoreClient &c, const std::string &device, int32_t *lid, uint16_t *abort_port = nullptr,
                   bool lock = false, uint32_t lock_timeout = 0);
int32_t Write(CoreClient &c, int32_t lid, const std::string &data, int32_t flags = vxi11::FLAG_END,
              uint32_t lock_timeout = 0);
int32_t Read(CoreClient &c, int32_t lid, std::string *data, int32_t *reason = nullptr, uint32_t request_size = 1 << 20,
             uint32_t io_timeout = 2000, int32_t flags = 0, char term_char = '\n');
// Writes the query and reads its answer.
std::string Query(CoreClient &c, int32_t lid, const std::string &query);
