// Descriptors have the form <interface>[board]::<address...>[::<class>]. Each interface and
// class has its own address fields; the canonical name writes the board, the class and
// every defaulted field, so that all spellings of one resource compare equal.
#include "platform/visasim/rsrc_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include "platform/visa/visa.h"

namespace {

struct Interface {
  const char *prefix;
  ViUInt16 type;
};
// Longer prefixes first, so that GPIB-VXI is not taken for GPIB.
const Interface kInterfaces[] = {
    {"GPIB-VXI", VI_INTF_GPIB_VXI}, {"GPIB", VI_INTF_GPIB}, {"VXI", VI_INTF_VXI},
    {"ASRL", VI_INTF_ASRL},         {"PXI", VI_INTF_PXI},   {"TCPIP", VI_INTF_TCPIP},
    {"USB", VI_INTF_USB},
};

// An address field: required, filled in with a default, or left out when absent.
enum FieldKind { REQUIRED, DEFAULTED, OPTIONAL };
struct Field {
  FieldKind kind;
  bool number;           // decimal, written without leading zeros
  const char *fallback;  // the default of a DEFAULTED field
};
constexpr Field kNumber{REQUIRED, true, nullptr};
constexpr Field kText{REQUIRED, false, nullptr};
constexpr Field kOptionalNumber{OPTIONAL, true, nullptr};
constexpr Field kOptionalText{OPTIONAL, false, nullptr};

// The address fields of each interface and class, in the order they are written. Required
// fields come first. INSTR is the class of a descriptor that names none.
struct Form {
  ViUInt16 intf;
  const char *cls;
  Field fields[4];
  int count;
};
const Form kForms[] = {
    {VI_INTF_VXI, "INSTR", {kNumber}, 1},                                    // logical address
    {VI_INTF_VXI, "BACKPLANE", {{DEFAULTED, true, "0"}}, 1},                 // mainframe address
    {VI_INTF_VXI, "MEMACC", {}, 0},
    {VI_INTF_VXI, "SERVANT", {}, 0},
    {VI_INTF_GPIB_VXI, "INSTR", {kNumber}, 1},
    {VI_INTF_GPIB_VXI, "BACKPLANE", {{DEFAULTED, true, "0"}}, 1},
    {VI_INTF_GPIB_VXI, "MEMACC", {}, 0},
    {VI_INTF_GPIB, "INSTR", {kNumber, kOptionalNumber}, 2},                   // primary, secondary
    {VI_INTF_GPIB, "INTFC", {}, 0},
    {VI_INTF_GPIB, "SERVANT", {}, 0},
    {VI_INTF_ASRL, "INSTR", {}, 0},
    {VI_INTF_TCPIP, "INSTR", {kText, {DEFAULTED, false, "inst0"}}, 2},       // host, LAN device
    {VI_INTF_TCPIP, "SOCKET", {kText, kNumber}, 2},                          // host, port
    {VI_INTF_USB, "INSTR", {kText, kText, kText, {DEFAULTED, true, "0"}}, 4}, // maker, model, serial, interface
    {VI_INTF_USB, "RAW", {kText, kText, kText, {DEFAULTED, true, "0"}}, 4},
    {VI_INTF_PXI, "INSTR", {kText, kOptionalText, kOptionalText}, 3},        // as written
    {VI_INTF_PXI, "BACKPLANE", {kNumber}, 1},                                // chassis
    {VI_INTF_PXI, "MEMACC", {}, 0},
};

std::string upper(std::string s) {
  for (char &c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

// A decimal number of at most 16 bits, as its shortest spelling; false for anything else.
bool decimal(const std::string &s, std::string *out) {
  if (s.empty()) return false;
  unsigned long v = 0;
  for (char c : s) {
    if (!std::isdigit((unsigned char)c)) return false;
    v = v * 10 + (c - '0');
    if (v > 0xFFFF) return false;
  }
  *out = std::to_string(v);
  return true;
}

// Splits "::a::b" into {"a", "b"}; false when a field is empty or holds a lone ':' outside
// the brackets of an IPv6 address.
bool split_fields(const std::string &rest, std::vector<std::string> *fields) {
  size_t p = 0;
  while (p < rest.size()) {
    if (rest.compare(p, 2, "::") != 0) return false;
    p += 2;
    size_t end = rsrc_field_end(rest, p);
    std::string f = rest.substr(p, end - p);
    size_t bracket = f.empty() || f[0] != '[' ? 0 : f.find(']');
    if (f.empty() || f.find(':', bracket == std::string::npos ? 0 : bracket) != std::string::npos) return false;
    fields->push_back(f);
    p = end;
  }
  return true;
}

const Form *find_form(ViUInt16 intf, const std::string &cls) {
  for (const Form &f : kForms)
    if (f.intf == intf && cls == f.cls) return &f;
  return nullptr;
}

}  // namespace

bool rsrc_name_parse(const char *name, RsrcName *out) {
  if (name == nullptr) return false;
  std::string written = name;
  std::string u = upper(written);
  const Interface *intf = nullptr;
  for (const Interface &i : kInterfaces)
    if (u.compare(0, std::strlen(i.prefix), i.prefix) == 0) {
      intf = &i;
      break;
    }
  if (intf == nullptr) return false;
  size_t p = std::strlen(intf->prefix);
  unsigned long board = 0;
  while (p < u.size() && std::isdigit((unsigned char)u[p])) {
    board = board * 10 + (u[p] - '0');
    if (board > 0xFFFF) return false;
    ++p;
  }
  std::vector<std::string> fields;
  if (!split_fields(written.substr(p), &fields)) return false;

  // The last field names the class when it is one of this interface's classes.
  const Form *form = nullptr;
  if (!fields.empty() && (form = find_form(intf->type, upper(fields.back()))) != nullptr)
    fields.pop_back();
  else
    form = find_form(intf->type, "INSTR");
  if (form == nullptr || (int)fields.size() > form->count) return false;

  std::string address;
  for (int i = 0; i < form->count; ++i) {
    const Field &f = form->fields[i];
    std::string value;
    if (i < (int)fields.size()) {
      value = fields[i];
      if (f.number && !decimal(fields[i], &value)) return false;
    } else if (f.kind == REQUIRED) {
      return false;
    } else if (f.kind == DEFAULTED) {
      value = f.fallback;
    } else {
      continue;
    }
    address += "::" + value;
  }
  out->intf_type = intf->type;
  out->intf_num = (ViUInt16)board;
  out->rsrc_class = form->cls;
  out->expanded = std::string(intf->prefix) + std::to_string(board) + address + "::" + form->cls;
  out->canonical = upper(out->expanded);
  return true;
}

ViStatus rsrc_name_report(const char *name, ViUInt16 *intf_type, ViUInt16 *intf_num, ViChar rsrc_class[],
                          ViChar expanded[], ViChar alias[]) {
  RsrcName p;
  if (!rsrc_name_parse(name, &p)) return VI_ERROR_INV_RSRC_NAME;
  if (intf_type) *intf_type = p.intf_type;
  if (intf_num) *intf_num = p.intf_num;
  const auto copy = [](ViChar *dst, const std::string &src) {
    if (dst) std::snprintf(dst, VI_FIND_BUFLEN, "%s", src.c_str());
  };
  copy(rsrc_class, p.rsrc_class);
  copy(expanded, p.expanded);
  copy(alias, "");
  return VI_SUCCESS;
}

size_t rsrc_field_end(const std::string &s, size_t p) {
  size_t from = p;
  if (p < s.size() && s[p] == '[') {
    size_t close = s.find(']', p);
    if (close != std::string::npos) from = close;
  }
  size_t end = s.find("::", from);
  return end == std::string::npos ? s.size() : end;
}
