// The station's VXI resources as the VISA library reports them, and which of them a VXI-11
// device name (gpib0,9,N, inst0, vxi0,LA) reaches.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/visa/visa.h"

namespace station {

struct Resource {
  std::string descriptor;
  int la, slot, slot0_la, manf_id, model_code;
  bool dmm;  // a simulated multimeter answers at it; otherwise a register-based resource
};

// The resources in the order the station lists them (VXI and GPIB-VXI instruments only).
extern std::vector<Resource> resources;

// Reads the resources of the station through rm; false with a message when the station
// cannot be listed.
bool LoadInventory(ViSession rm, std::string *message);

// What a device name links to: the command module's System instrument, a resource
// (index into resources), or nothing (create_link gives "device not accessible").
enum TargetKind { TARGET_NONE, TARGET_SYSTEM, TARGET_RESOURCE };
struct Target {
  TargetKind kind;
  int resource;  // TARGET_RESOURCE; for TARGET_SYSTEM the slot-0 resource at LA 0, or -1
};
Target ResolveDevice(std::string_view name);

// The resource at that logical address, or -1.
int ResourceAt(int la);
// The name of the first multimeter for the ready line, e.g. "gpib0,9,3", or "inst0".
std::string ExampleDevice();

}  // namespace station
