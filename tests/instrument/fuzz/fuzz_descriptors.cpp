// Arbitrary bytes as the descriptor buffer a search fills: the rules of discovery read
// nothing past the buffer, and what they give stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "instrument/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A buffer of exactly the input, so that the sanitizer sees any read beyond it; the
  // search always gives a buffer of some size.
  if (size == 0) return 0;
  std::vector<char> buffer(data, data + size);
  if (!DescriptorFits(buffer.data(), buffer.size())) return 0;
  size_t length = std::strlen(buffer.data());
  if (length >= size || length >= 32) std::abort();
  char name[12];
  std::memset(name, 0x55, sizeof name);
  size_t nameEnd = ReadInterfaceName(buffer.data(), name);
  size_t nameLength = std::strlen(name);
  if (nameEnd > length || nameLength > 11 || nameLength > nameEnd ||
      std::memcmp(name, buffer.data(), nameLength) != 0)
    std::abort();
  uint16_t number = ReadInterfaceNumber(buffer.data(), nameEnd);
  if (number != 0 && std::strchr(buffer.data() + nameEnd, ':') == nullptr) std::abort();
  return 0;
}
