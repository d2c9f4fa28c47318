// Windows-1251 <-> Unicode by a fixed table: exact, and independent of the system's codecs.
#include "ui/qt/cp1251.h"

#include <cstdint>

#include "ui/code_page.h"

namespace tk {
namespace {

char ToByte(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int i = 0; i < 128; ++i)
    if (CP1251_HIGH_HALF[i] == c && c != 0xFFFD) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

QString FromCp1251(const char *text) {
  QString out;
  if (!text) return out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    out.append(QChar(*p < 0x80 ? char16_t(*p) : CP1251_HIGH_HALF[*p - 0x80]));
  return out;
}

QString FromCp1251(const std::string &text) { return FromCp1251(text.c_str()); }

std::string ToCp1251(const QString &text) {
  std::string out;
  out.reserve(text.size());
  for (QChar c : text) out.push_back(ToByte(c.unicode()));
  return out;
}

}  // namespace tk
