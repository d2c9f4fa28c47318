// The station's resources, read once through VISA, and the device names of a LAN/GPIB
// gateway whose GPIB bus reaches a command module at primary address 9: its System
// instrument at secondary 0, an instrument at logical address LA at secondary LA/8.
#include "platform/station/inventory.h"

#include <cctype>
#include <charconv>

namespace station {

std::vector<Resource> resources;

namespace {

constexpr int GATEWAY_PRIMARY = 9;

// A 16-bit attribute, or -1 when it cannot be read.
template <typename T>
int Attribute(ViSession vi, ViAttr attr) {
  T value = 0;
  return viGetAttribute(vi, attr, &value) < 0 ? -1 : (int)value;
}

// A VXI resource's logical address and static information; false for a resource of
// another interface or without a logical address. What else cannot be read is -1.
bool ReadResource(ViSession rm, const char *descriptor, Resource *r) {
  ViSession vi = VI_NULL;
  if (viOpen(rm, descriptor, VI_NO_LOCK, 0, &vi) < 0) return false;
  int intf = Attribute<ViUInt16>(vi, VI_ATTR_INTF_TYPE);
  int la = Attribute<ViInt16>(vi, VI_ATTR_VXI_LA);
  int manf = Attribute<ViUInt16>(vi, VI_ATTR_MANF_ID);
  *r = Resource{descriptor, la, Attribute<ViInt16>(vi, VI_ATTR_SLOT), Attribute<ViInt16>(vi, VI_ATTR_MAINFRAME_LA),
                manf < 0 ? -1 : manf & 0xFFF, Attribute<ViUInt16>(vi, VI_ATTR_MODEL_CODE), false};
  // Only a resource with a device behind it has a status byte.
  ViUInt16 stb = 0;
  r->dmm = viReadSTB(vi, &stb) != VI_ERROR_NSUP_OPER;
  viClose(vi);
  return (intf == VI_INTF_VXI || intf == VI_INTF_GPIB_VXI) && la >= 0;
}

// A decimal number of at most 5 digits, nothing else.
bool Number(std::string_view text, int *value) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::from_chars(text.data(), text.data() + text.size(), *value);
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower((unsigned char)text[i]) != prefix[i]) return false;
  return true;
}

int Multimeter(int index) { return index >= 0 && resources[index].dmm ? index : -1; }

}  // namespace

bool LoadInventory(ViSession rm, std::string *message) {
  resources.clear();
  ViFindList list = VI_NULL;
  ViUInt32 count = 0;
  ViChar descriptor[VI_FIND_BUFLEN];
  ViStatus st = viFindRsrc(rm, "?*", &list, &count, descriptor);
  if (st == VI_ERROR_RSRC_NFOUND) return true;
  if (st < 0) {
    *message = "cannot list the station's resources (VISA status " + std::to_string(st) + ")";
    return false;
  }
  for (ViUInt32 i = 0; i < count; ++i) {
    if (i > 0 && viFindNext(list, descriptor) < 0) break;
    Resource r;
    if (ReadResource(rm, descriptor, &r) && ResourceAt(r.la) < 0) resources.push_back(r);
  }
  viClose(list);
  return true;
}

int ResourceAt(int la) {
  for (size_t i = 0; i < resources.size(); ++i)
    if (resources[i].la == la) return (int)i;
  return -1;
}

Target ResolveDevice(std::string_view name) {
  const Target none{TARGET_NONE, -1};
  if (StartsWithNoCase(name, "inst")) {
    if (name.substr(4) != "0") return none;
    for (size_t i = 0; i < resources.size(); ++i)
      if (resources[i].dmm) return {TARGET_RESOURCE, (int)i};
    return none;
  }
  int la = 0;
  if (StartsWithNoCase(name, "vxi0,")) {
    int found = Multimeter(Number(name.substr(5), &la) ? ResourceAt(la) : -1);
    return found < 0 ? none : Target{TARGET_RESOURCE, found};
  }
  if (!StartsWithNoCase(name, "gpib0,")) return none;
  name.remove_prefix(6);
  size_t comma = name.find(',');
  int primary = 0, secondary = 0;
  if (!Number(name.substr(0, comma), &primary) || primary != GATEWAY_PRIMARY) return none;
  if (comma != std::string_view::npos && !Number(name.substr(comma + 1), &secondary)) return none;
  if (secondary == 0) return {TARGET_SYSTEM, ResourceAt(0)};
  if (secondary > 31) return none;
  int found = Multimeter(ResourceAt(8 * secondary));
  return found < 0 ? none : Target{TARGET_RESOURCE, found};
}

std::string ExampleDevice() {
  for (const Resource &r : resources)
    if (r.dmm && r.la > 0 && r.la % 8 == 0 && r.la / 8 <= 31) return "gpib0,9," + std::to_string(r.la / 8);
  return "inst0";
}

}  // namespace station
