// The portmapper, program 100000 version 2: where a program listens.
#pragma once
#include <cstdint>
#include "platform/vxi11/xdr.h"

namespace vxi11 {

constexpr uint32_t PMAP_PROG = 100000;
constexpr uint32_t PMAP_VERS = 2;
constexpr uint16_t PMAP_PORT = 111;
constexpr uint32_t PMAP_NULL = 0;
constexpr uint32_t PMAP_SET = 1;      // mapping -> bool
constexpr uint32_t PMAP_UNSET = 2;    // mapping (port ignored) -> bool
constexpr uint32_t PMAP_GETPORT = 3;  // mapping (port ignored) -> unsigned port, 0 when none
constexpr uint32_t PMAP_IPPROTO_TCP = 6;
constexpr uint32_t PMAP_IPPROTO_UDP = 17;

struct Mapping {
  uint32_t prog = 0;
  uint32_t vers = 0;
  uint32_t prot = 0;
  uint32_t port = 0;
};

void Put(Encoder &e, const Mapping &v);
bool Get(Decoder &d, Mapping *v);

}  // namespace vxi11
