// XDR primitives: big-endian 32-bit units, opaque data padded to a multiple of 4.
#include "platform/vxi11/xdr.h"

namespace vxi11 {

void PutU32(Encoder &e, uint32_t value) {
  uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  e.bytes.insert(e.bytes.end(), b, b + 4);
}

void PutI32(Encoder &e, int32_t value) { PutU32(e, (uint32_t)value); }

void PutBool(Encoder &e, bool value) { PutU32(e, value ? 1 : 0); }

void PutOpaque(Encoder &e, std::string_view data) {
  PutU32(e, (uint32_t)data.size());
  e.bytes.insert(e.bytes.end(), data.begin(), data.end());
  e.bytes.insert(e.bytes.end(), (4 - data.size() % 4) % 4, uint8_t(0));
}

Decoder MakeDecoder(const void *data, size_t size) {
  Decoder d;
  d.at = (const uint8_t *)data;
  d.left = data == nullptr ? 0 : size;
  return d;
}

uint32_t GetU32(Decoder &d) {
  if (d.failed || d.left < 4) {
    d.failed = true;
    return 0;
  }
  uint32_t v = (uint32_t)d.at[0] << 24 | (uint32_t)d.at[1] << 16 | (uint32_t)d.at[2] << 8 | d.at[3];
  d.at += 4;
  d.left -= 4;
  return v;
}

int32_t GetI32(Decoder &d) { return (int32_t)GetU32(d); }

bool GetBool(Decoder &d) {
  uint32_t v = GetU32(d);
  if (v > 1) d.failed = true;
  return v == 1;
}

std::string_view GetOpaque(Decoder &d, size_t cap) {
  uint32_t size = GetU32(d);
  size_t padded = (size_t)size + (4 - size % 4) % 4;
  if (d.failed || size > cap || padded > d.left) {
    d.failed = true;
    return {};
  }
  std::string_view data((const char *)d.at, size);
  d.at += padded;
  d.left -= padded;
  return data;
}

}  // namespace vxi11
