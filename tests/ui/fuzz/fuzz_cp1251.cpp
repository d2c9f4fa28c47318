// Arbitrary bytes through the Windows-1251 conversion: as Windows-1251 text, which must
// come back unchanged (but for 0x98, which has no character), and as UTF-16 text, whose
// every character comes back as itself or as '?'.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/qt/cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  bytes = bytes.substr(0, bytes.find('\0'));
  QString text = tk::FromCp1251(bytes);
  if (text.size() != static_cast<qsizetype>(bytes.size())) std::abort();
  std::string back = tk::ToCp1251(text);
  if (back.size() != bytes.size()) std::abort();
  for (size_t i = 0; i < bytes.size(); ++i)
    if (back[i] != (static_cast<unsigned char>(bytes[i]) == 0x98 ? '?' : bytes[i])) std::abort();

  QString wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
  std::string narrow = tk::ToCp1251(wide);
  if (narrow.size() != static_cast<size_t>(wide.size())) std::abort();
  std::string nonZero = narrow.substr(0, narrow.find('\0'));
  QString again = tk::FromCp1251(nonZero);
  for (qsizetype i = 0; i < again.size(); ++i)
    if (again[i] != wide[i] && again[i] != QChar('?')) std::abort();
  return 0;
}
