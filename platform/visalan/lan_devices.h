// The command module's answers about its mainframe, read leniently: the device list of
// VXI:CONF:DLIS?, the logical addresses of VXI:CONF:LADD? and one device's VXI:CONF:INF?.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One device as the command module lists it, with the 16-bit patterns VISA reports.
struct LanDevice {
  uint16_t la;
  int16_t slot;          // -1: unknown
  int16_t mainframe_la;  // the slot-0 device's logical address
  uint16_t manf_id;
  uint16_t model_code;
};

// The devices of a DLIS? answer (records separated by ';'), in its order. A record that is
// no device is left out, with a line on it in *notes. False when the answer holds no device.
bool lan_parse_device_list(const std::string &reply, std::vector<LanDevice> *out, std::vector<std::string> *notes);
// The logical addresses of a LADD? (or DLAD?) answer; false when one is not a number 0-255.
bool lan_parse_addresses(const std::string &reply, std::vector<uint16_t> *out);
// One device from an INF? answer; false with the reason in *why when it is none.
bool lan_parse_device_info(const std::string &reply, LanDevice *out, std::string *why);

// Whether a device has a GPIB secondary address (LA/8), and so can be linked: a logical
// address that is a multiple of 8 up to 248 (255 is the command module's failed device).
bool lan_has_secondary(const LanDevice &d);
