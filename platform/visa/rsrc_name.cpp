// Descriptors have the form <interface><board>::<address...>[::<class>].
#include "platform/visa/rsrc_name.h"

#include <cctype>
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
const char *const kClasses[] = {"INSTR", "BACKPLANE", "MEMACC", "SERVANT", "INTFC", "SOCKET", "RAW"};

std::string upper(std::string s) {
  for (char &c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

}  // namespace

bool rsrc_name_parse(const char *name, RsrcName *out) {
  if (name == nullptr) return false;
  std::string u = upper(name);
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
  std::string rest = u.substr(p);
  std::string cls = "INSTR";
  std::string middle = rest;
  size_t last = rest.rfind("::");
  if (last != std::string::npos)
    for (const char *k : kClasses)
      if (rest.compare(last + 2, std::string::npos, k) == 0) {
        cls = k;
        middle = rest.substr(0, last);
      }
  // The address part, when present, is "::"-separated and has no empty component.
  if (!middle.empty() &&
      (middle.size() < 3 || middle.compare(0, 2, "::") != 0 ||
       middle.find("::::") != std::string::npos ||
       middle.compare(middle.size() - 2, 2, "::") == 0 || middle.find(':', 2) == middle.size() - 1))
    return false;
  if (middle.empty() && rest.empty()) return false;
  out->intf_type = intf->type;
  out->intf_num = (ViUInt16)board;
  out->rsrc_class = cls;
  out->canonical = std::string(intf->prefix) + std::to_string(board) + middle + "::" + cls;
  out->expanded = std::string(intf->prefix) + std::to_string(board) +
                  std::string(name).substr(p, middle.size()) + "::" + cls;
  return true;
}
