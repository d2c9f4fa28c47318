// Texts of dmm-read: the driver's Windows-1251 texts as UTF-8, messages on stderr, and
// numbers in the C locale whatever the process locale.
#include <charconv>
#include <cstdio>
#include <unistd.h>

#include "platform/vxm/vxm.h"
#include "reader/reader.h"
#include "ui/code_page.h"

std::string Utf8FromCp1251(const char *text) {
  std::string out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    char16_t c = *p < 0x80 ? char16_t(*p) : CP1251_HIGH_HALF[*p - 0x80];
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
