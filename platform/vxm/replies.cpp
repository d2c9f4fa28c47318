// The grammar of the instrument's answers. Every parser reads the whole answer: a
// character left over, a field missing or a value out of its type is a refusal.
#include "platform/vxm/replies.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vxm {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Steps over a '+' or '-'; false when there is none.
bool SkipSign(const char **p, const char *end) {
  if (*p == end || (**p != '+' && **p != '-')) return false;
  ++*p;
  return true;
}

// Steps over decimal digits; how many there were.
size_t SkipDigits(const char **p, const char *end) {
  const char *first = *p;
  while (*p < end && **p >= '0' && **p <= '9') ++*p;
  return static_cast<size_t>(*p - first);
}

// Cuts text at the next comma; the field lies between *cursor and the comma, without blanks.
const char *NextField(char **cursor) {
  char *start = *cursor;
  char *comma = std::strchr(start, ',');
  *cursor = comma ? comma + 1 : nullptr;
  if (comma) *comma = '\0';
  while (IsBlank(*start)) ++start;
  char *end = start + std::strlen(start);
  while (end > start && IsBlank(end[-1])) *--end = '\0';
  return start;
}

}  // namespace

bool IsPrintable(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool ParseNumber(const char *text, size_t length, double *value) {
  const char *p = text;
  const char *end = text + length;
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  bool plus = p < end && *p == '+';
  if (plus) ++p;
  if (p == end || (plus && *p == '-')) return false;
  double parsed = 0;
  auto [stop, error] = std::from_chars(p, end, parsed);
  if (error != std::errc() || stop != end || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool ParseReading(const char *text, size_t length, double *value) {
  const char *start = text;
  const char *end = text + length;
  while (start < end && IsBlank(*start)) ++start;
  while (end > start && IsBlank(end[-1])) --end;
  // The NR3 form, whose mantissa may go without its sign and whose E may be lower case (the
  // HP E1412A's manual writes its overload "9.90000000E+37"). An answer cut anywhere loses
  // its exponent or a digit of it, so the exponent's sign and both its digits are required.
  const char *p = start;
  SkipSign(&p, end);
  if (SkipDigits(&p, end) != 1) return false;
  if (p < end && *p == '.') {
    ++p;
    if (SkipDigits(&p, end) == 0) return false;
  }
  if (p == end || (*p != 'E' && *p != 'e')) return false;
  ++p;
  if (!SkipSign(&p, end) || SkipDigits(&p, end) != 2 || p != end) return false;
  return ParseNumber(start, end - start, value);
}

bool ParseInteger(const char *text, size_t length, long lo, long hi, long *value) {
  double parsed = 0;
  // The comparisons come before the conversion, so no value makes the cast undefined.
  if (!ParseNumber(text, length, &parsed) || parsed < static_cast<double>(lo) ||
      parsed > static_cast<double>(hi) || std::trunc(parsed) != parsed)
    return false;
  *value = static_cast<long>(parsed);
  return true;
}

bool ParseIdentity(char *text, Identity *out) {
  char *cursor = text;
  const char *fields[4];
  for (const char *&field : fields) {
    if (!cursor) return false;
    field = NextField(&cursor);
  }
  if (cursor || fields[1][0] == '\0') return false;
  *out = {fields[0], fields[1], fields[2], fields[3]};
  return true;
}

bool ParseConfiguration(const char *text, Configuration *out) {
  size_t length = std::strlen(text);
  if (length > 0 && text[0] == '"') {
    if (length < 2 || text[length - 1] != '"') return false;
    ++text;
    length -= 2;
  }
  if (std::memchr(text, '"', length)) return false;
  size_t nameLength = 0;
  while (nameLength < length && text[nameLength] != ' ') ++nameLength;
  if (nameLength == 0) return false;
  *out = {text, nameLength, false, 0, 0};
  if (nameLength == length) return true;
  const char *values = text + nameLength + 1;
  const char *end = text + length;
  const char *comma = static_cast<const char *>(std::memchr(values, ',', end - values));
  if (!comma) return false;
  double range = 0, resolution = 0;
  if (!ParseNumber(values, comma - values, &range) || !ParseNumber(comma + 1, end - comma - 1, &resolution) ||
      !(range > 0) || !(resolution > 0))
    return false;
  out->hasRange = true;
  out->range = range;
  out->resolution = resolution;
  return true;
}

bool ParseErrorEntry(const char *text, long *code) {
  const char *comma = std::strchr(text, ',');
  if (!comma) return false;
  const char *message = comma + 1;
  size_t messageLength = std::strlen(message);
  if (messageLength < 2 || message[0] != '"' || message[messageLength - 1] != '"') return false;
  // A quote inside the text is written twice.
  for (size_t i = 1; i + 1 < messageLength; ++i)
    if (message[i] == '"' && (i + 2 >= messageLength || message[++i] != '"')) return false;
  return ParseInteger(text, comma - text, -32768, 32767, code);
}

}  // namespace vxm
