// Names are split at "::" into fields (an IPv6 host in brackets is one); the interface and
// class words are read without regard to case, host and device are kept as written.
#include "platform/visalan/lan_names.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/visasim/rsrc_name.h"

namespace {

// b must be in upper case, since only a is folded. The last test wants both to end together, so
// neither INST nor INSTRX matches INSTR.
bool same_word(const std::string &a, const char *b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::toupper((unsigned char)a[i]) != b[i]) return false;
  return i == a.size() && b[i] == '\0';
}

// A number of digits only, at most max; false for anything else.
bool whole_number(const std::string &s, unsigned long max, unsigned long *out) {
  // Ten digits are enough for any 32-bit value. *out may already hold the number when it is
  // refused for exceeding max, so callers use it only after true.
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (!std::isdigit((unsigned char)c)) return false;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return error == std::errc() && end == s.data() + s.size() && *out <= max;
}

std::vector<std::string> split_fields(const std::string &s) {
  std::vector<std::string> fields;
  size_t p = 0;
  for (;;) {
    size_t end = rsrc_field_end(s, p);
    fields.push_back(s.substr(p, end - p));
    if (end == s.size()) return fields;
    // Steps over the "::". Empty fields are kept, so the callers see a missing host or device
    // rather than a shifted one.
    p = end + 2;
  }
}

// Text for a message: printable ASCII as it is, any other byte as \xNN.
std::string shown(const std::string &s) {
  std::string out;
  // The quote and the backslash are escaped too, so text quoted in a message has a clear end. c is
  // unsigned, which keeps %02X at two digits and the piece within its five bytes.
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += (char)c;
    } else {
      char piece[5];
      std::snprintf(piece, sizeof piece, "\\x%02X", c);
      out += piece;
    }
  }
  return out;
}

bool host_character(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }
bool device_character(unsigned char c) { return c > 0x20 && c < 0x7F && c != ':'; }

// Returns false so that a parser can set the reason and leave in one statement.
bool fail(std::string *why, std::string text) {
  *why = std::move(text);
  return false;
}

}  // namespace

bool lan_parse_address(const std::string &name, bool strict, LanAddress *out, std::string *why) {
  const char *form = strict ? "not a TCPIP[n]::HOST[,PORT]::DEVICE::INSTR name"
                            : "not a TCPIP[n]::HOST[,PORT][::DEVICE][::INSTR] name";
  if (name.size() < 5 || !same_word(name.substr(0, 5), "TCPIP")) return fail(why, form);
  size_t p = 5;
  while (p < name.size() && std::isdigit((unsigned char)name[p])) ++p;
  unsigned long board = 0;
  if (p > 5 && !whole_number(name.substr(5, p - 5), 0xFFFF, &board))
    return fail(why, "the board number " + shown(name.substr(5, p - 5)) + " is outside 0-65535");
  // p is at most name.size(), so compare cannot throw; a name that ends here simply differs from
  // "::".
  if (name.compare(p, 2, "::") != 0) return fail(why, form);
  std::vector<std::string> fields = split_fields(name.substr(p + 2));
  // The class goes first, so what is left is the host and perhaps a device. In the loose form
  // TCPIP::h::INSTR is host h with the default device; in the strict form it is refused, as one
  // field is left where two are needed.
  if (!fields.empty() && same_word(fields.back(), "INSTR")) fields.pop_back();
  else if (strict) return fail(why, form);
  if (fields.empty() || fields.size() > 2 || (strict && fields.size() != 2)) return fail(why, form);

  // Filled in a local, so *out is untouched when the name is refused.
  LanAddress a{};
  a.board = (uint16_t)board;
  std::string host = fields[0];
  const size_t bracket = host.empty() || host[0] != '[' ? std::string::npos : host.find(']');
  // The comma is looked for after the bracket of an IPv6 host: in [fe80::1],1024 the bracket is at
  // 8 and the comma at 9, leaving the host [fe80::1] and the port 1024.
  size_t comma = host.find(',', bracket == std::string::npos ? 0 : bracket);
  if (comma != std::string::npos) {
    std::string port = host.substr(comma + 1);
    host.resize(comma);
    unsigned long number = 0;
    // A written 0 is refused because port 0 in a LanAddress means that none was given.
    if (!whole_number(port, 65535, &number) || number == 0)
      return fail(why, port.empty() ? std::string("the port after the comma is missing")
                                    : "the port " + shown(port) + " is not a number in 1-65535");
    a.port = (uint16_t)number;
  }
  // Must come before host[0] and host.back() are read; ",1024" gets here with nothing left of the
  // host.
  if (host.empty()) return fail(why, "the host is empty");
  if (host[0] == '[') {
    in6_addr ipv6;
    const std::string inside = host.substr(1, host.size() - 2);
    if (host.back() != ']' || inet_pton(AF_INET6, inside.c_str(), &ipv6) != 1)
      return fail(why, "the host " + shown(host) + " is not an IPv6 address in brackets");
    // Kept without brackets; lan_address_name puts them back when it sees a colon, which no other
    // accepted host can hold.
    host = inside;
  } else {
    for (unsigned char c : host)
      if (!host_character(c)) return fail(why, "the host " + shown(host) + " is not a host name or IPv4 address");
  }
  a.host = host;
  a.device = fields.size() == 2 ? fields[1] : "inst0";
  if (a.device.empty()) return fail(why, "the device is empty");
  for (unsigned char c : a.device)
    if (!device_character(c)) return fail(why, "the device " + shown(a.device) + " holds a blank or control character");
  *out = a;
  return true;
}

bool lan_parse_modules(const char *text, std::vector<LanAddress> *out, std::string *message) {
  // On failure the entries before the bad one stay in *out; configure() clears them. The order
  // matters, as an entry's index becomes the i of GPIB-VXI<i>: entry 1 is GPIB-VXI0.
  out->clear();
  std::string all = text ? text : "";
  if (all.find_first_not_of(" \t") == std::string::npos) {
    *message = "visalan: DMM_VXI11 is set but names no command module";
    return false;
  }
  size_t p = 0;
  for (int number = 1;; ++number) {
    size_t end = all.find(';', p);
    std::string entry = all.substr(p, end == std::string::npos ? std::string::npos : end - p);
    size_t first = entry.find_first_not_of(" \t"), last = entry.find_last_not_of(" \t");
    entry = first == std::string::npos ? "" : entry.substr(first, last - first + 1);
    const std::string at = "visalan: DMM_VXI11 entry " + std::to_string(number);
    // A trailing ';' counts as one more entry, so "A;" with a valid A fails with entry 2 empty.
    if (entry.empty()) {
      *message = at + " is empty";
      return false;
    }
    LanAddress a;
    std::string why;
    if (!lan_parse_address(entry, true, &a, &why)) {
      *message = at + " \"" + shown(entry) + "\": " + why;
      return false;
    }
    out->push_back(a);
    if (end == std::string::npos) return true;
    p = end + 1;
  }
}

bool lan_parse_gpib_vxi(const std::string &name, uint16_t *intf, uint16_t *la) {
  if (name.size() < 8 || !same_word(name.substr(0, 8), "GPIB-VXI")) return false;
  size_t p = 8;
  while (p < name.size() && std::isdigit((unsigned char)name[p])) ++p;
  unsigned long board = 0, address = 0;
  if (p > 8 && !whole_number(name.substr(8, p - 8), 0xFFFF, &board)) return false;
  if (name.compare(p, 2, "::") != 0) return false;
  std::vector<std::string> fields = split_fields(name.substr(p + 2));
  if (fields.size() >= 2 && same_word(fields.back(), "INSTR")) fields.pop_back();
  // pyvisa, which knows no GPIB-VXI names, reads them as GPIB ones and writes a secondary
  // address 0 into them: GPIB-VXI0::24::0::INSTR.
  if (fields.size() == 2 && fields[1] == "0") fields.pop_back();
  // Only the 16-bit range is checked here; viOpen decides whether the address can be reached
  // behind the module.
  if (fields.size() != 1 || !whole_number(fields[0], 0xFFFF, &address)) return false;
  *intf = (uint16_t)board;
  *la = (uint16_t)address;
  return true;
}

// Rebuilt from the numbers, so gpib-vxi00::024 and GPIB-VXI0::24::INSTR both end up as the latter.
std::string lan_gpib_vxi_name(unsigned intf, unsigned la) {
  return "GPIB-VXI" + std::to_string(intf) + "::" + std::to_string(la) + "::INSTR";
}

std::string lan_address_name(const LanAddress &a) {
  std::string host = a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host;  // IPv6
  // Port 0 is left out, so the name reads back to the same address: tcpip::[::1],1024 becomes
  // TCPIP0::[::1],1024::inst0::INSTR, which the strict form accepts too.
  if (a.port) host += "," + std::to_string(a.port);
  return "TCPIP" + std::to_string(a.board) + "::" + host + "::" + a.device + "::INSTR";
}
