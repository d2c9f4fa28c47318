// Texts of dmm-read: the driver's Windows-1251 texts as UTF-8, messages on stderr, and
// numbers in the C locale whatever the process locale.
#include <charconv>
#include <cstdio>
#include <unistd.h>

#include "platform/vxm/vxm.h"
#include "reader/reader.h"

namespace {

// Unicode of the bytes 0x80..0xFF; 0xFFFD marks the one byte (0x98) without a character.
const char16_t HIGH_HALF[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

}  // namespace

std::string Utf8FromCp1251(const char *text) {
  std::string out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    char16_t c = *p < 0x80 ? char16_t(*p) : HIGH_HALF[*p - 0x80];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Say(const std::string &text) {
  // One write, so that a line never mixes with another; a failure has nowhere to be told.
  ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  static_cast<void>(written);
}

void Complain(const std::string &message) { Say("dmm-read: " + message + "\n"); }

std::string DriverText(ViSession vi, ViStatus status) {
  ViChar message[256] = "";
  vxm_error_message(vi, status, message);
  message[sizeof message - 1] = '\0';
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
  return Utf8FromCp1251(message) + " (состояние " + hex + ")";
}

std::string NumberText(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string ShortNumberText(double value, int digits) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  return std::string(text, result.ptr);
}

std::string FixedNumberText(double value, int decimals) {
  char text[48];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return result.ec == std::errc() ? std::string(text, result.ptr) : ShortNumberText(value, 6);
}

std::string RateText(double perSecond) {
  return perSecond >= 1e5 ? FixedNumberText(perSecond, 0) : ShortNumberText(perSecond, 6);
}
