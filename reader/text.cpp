// Texts of dmm-read: the driver's Windows-1251 texts as UTF-8, messages and the progress
// line on stderr, JSON strings, and numbers in the C locale whatever the process locale.
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>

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

namespace {

// Set before the progress line is written, so that a message written after it always
// finds it to clear.
std::atomic<bool> progressShown{false};
const char CLEAR_LINE[] = "\r\033[K";

// The message on a line of its own; a progress line goes first.
void SayMessage(const std::string &text) {
  Say(progressShown.exchange(false) ? CLEAR_LINE + text : text);
}

std::string Hex(ViStatus status) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
  return hex;
}

}  // namespace

std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

void Complain(const std::string &message) {
  if (options.summary == SUMMARY_JSON)
    SayMessage("{\"error\": " + JsonString(message) + ", \"status\": null}\n");
  else
    SayMessage("dmm-read: " + message + "\n");
}

void ComplainStatus(const std::string &message, ViSession vi, ViStatus status) {
  ViChar text[256] = "";
  vxm_error_message(vi, status, text);
  text[sizeof text - 1] = '\0';
  const std::string what = message + ": " + Utf8FromCp1251(text);
  if (options.summary == SUMMARY_JSON)
    SayMessage("{\"error\": " + JsonString(what) + ", \"status\": \"" + Hex(status) + "\"}\n");
  else
    SayMessage("dmm-read: " + what + " (состояние " + Hex(status) + ")\n");
}

void ShowProgressLine(const std::string &text) {
  progressShown = true;
  Say(CLEAR_LINE + text);
}

void ClearProgressLine(void) {
  if (progressShown.exchange(false)) Say(CLEAR_LINE);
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
