// IEEE 488.2 answers as command modules write them: blanks around fields and after signs
// ("+ 4095"), quoted strings that may hold ',' and ';' (a doubled quote stands for one),
// and the answer's own line end.
#include "platform/visalan/lan_devices.h"

#include <cctype>
#include <charconv>

namespace {

constexpr size_t kMaxFields = 64;  // a record has 15 or 16; more is garbage, never a device

// Splits text at sep wherever it is not inside a quoted string.
std::vector<std::string> split_outside_quotes(const std::string &text, char sep) {
  std::vector<std::string> parts(1);
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again: same result
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == sep) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

std::string trimmed(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// An integer field: blanks, an optional sign, blanks, digits, blanks.
bool integer(const std::string &field, long long *out) {
  std::string s = trimmed(field);
  bool negative = false;
  size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    negative = s[p] == '-';
    ++p;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  }
  if (p == s.size() || s.size() - p > 12) return false;
  unsigned long long v = 0;
  auto [end, error] = std::from_chars(s.data() + p, s.data() + s.size(), v);
  if (error != std::errc() || end != s.data() + s.size()) return false;
  *out = negative ? -(long long)v : (long long)v;
  return true;
}

bool in(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

// Fills d from the fields at the given positions; false with the reason when one is wrong.
bool device_from(const std::vector<std::string> &f, size_t la, size_t manf, size_t model, size_t slot, size_t slot0,
                 LanDevice *d, std::string *why) {
  long long v[5];
  const size_t at[5] = {la, manf, model, slot, slot0};
  const char *names[5] = {"logical address", "manufacturer id", "model code", "slot", "slot-0 logical address"};
  // The 16-bit patterns: a station may report any of them, -1 included.
  const long long lo[5] = {0, -32768, -32768, -32768, -1}, hi[5] = {255, 65535, 65535, 32767, 255};
  for (int i = 0; i < 5; ++i) {
    if (at[i] >= f.size()) {
      *why = std::string("no ") + names[i];
      return false;
    }
    if (!integer(f[at[i]], &v[i]) || !in(v[i], lo[i], hi[i])) {
      *why = std::string("the ") + names[i] + " \"" + trimmed(f[at[i]]).substr(0, 40) + "\" is no number in range";
      return false;
    }
  }
  d->la = (uint16_t)v[0];
  d->manf_id = (uint16_t)v[1];
  d->model_code = (uint16_t)v[2];
  d->slot = (int16_t)v[3];
  d->mainframe_la = (int16_t)v[4];
  return true;
}

}  // namespace

bool lan_parse_device_list(const std::string &reply, std::vector<LanDevice> *out, std::vector<std::string> *notes) {
  out->clear();
  int number = 0;
  for (const std::string &record : split_outside_quotes(reply, ';')) {
    ++number;
    if (trimmed(record).empty()) continue;
    std::vector<std::string> f = split_outside_quotes(record, ',');
    LanDevice d{};
    std::string why;
    if (f.size() > kMaxFields) why = "too many fields";
    // n1 logical address, n2 commander, n3 manufacturer, n4 model code, n5 slot, n6 slot-0 LA.
    else if (device_from(f, 0, 2, 3, 4, 5, &d, &why)) {
      out->push_back(d);
      continue;
    }
    notes->push_back("device record " + std::to_string(number) + " left out: " + why);
  }
  return !out->empty();
}

bool lan_parse_addresses(const std::string &reply, std::vector<uint16_t> *out) {
  out->clear();
  if (trimmed(reply).empty()) return true;  // a module that lists no device
  for (const std::string &field : split_outside_quotes(reply, ',')) {
    long long v;
    if (!integer(field, &v) || !in(v, 0, 255)) return false;
    out->push_back((uint16_t)v);
  }
  return true;
}

bool lan_parse_device_info(const std::string &reply, LanDevice *out, std::string *why) {
  std::vector<std::string> f = split_outside_quotes(trimmed(reply), ',');
  if (f.size() > kMaxFields) {
    *why = "too many fields";
    return false;
  }
  // Logical address, manufacturer, model code, class, address space, three offsets and
  // three sizes of A16/A24/A32, slot, slot-0 logical address, subclass, attribute, comments.
  return device_from(f, 0, 1, 2, 11, 12, out, why);
}

bool lan_has_secondary(const LanDevice &d) { return d.la % 8 == 0 && d.la <= 248; }
