// XDR over byte buffers: an encoder that appends, and a decoder that never reads past the end
// of what it was given (its first failure sticks, and every later read yields zero).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vxi11 {

// The bytes of a message being built.
struct Encoder {
  std::vector<uint8_t> bytes;
};

void PutU32(Encoder &e, uint32_t value);
void PutI32(Encoder &e, int32_t value);
void PutBool(Encoder &e, bool value);
// Variable-length opaque data or a string: the length, the bytes, zeros up to a multiple of 4.
void PutOpaque(Encoder &e, std::string_view data);

// What is left to decode of a message.
struct Decoder {
  const uint8_t *at = nullptr;
  size_t left = 0;
  bool failed = false;
};

Decoder MakeDecoder(const void *data, size_t size);
uint32_t GetU32(Decoder &d);
int32_t GetI32(Decoder &d);
// Anything but 0 or 1 is a failure.
bool GetBool(Decoder &d);
// Variable-length opaque data of at most cap bytes, as a view into the decoded bytes; a
// longer one, or one past the end, is a failure.
std::string_view GetOpaque(Decoder &d, size_t cap);

}  // namespace vxi11
