// The station a newcomer sees without a station file: a slot-0 controller, two supported
// multimeters and one instrument of another model.
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim_station.h"

namespace {

struct DefaultEntry {
  const char *descriptor;
  int slot, mainframe_la, la, model_code;
  const char *firmware;  // nullptr: no simulated device
};
const DefaultEntry kDefault[] = {
    {"VXI0::0::INSTR", 0, 0, 0, 0x0FFC, nullptr},
    {"VXI0::24::INSTR", 3, 0, 24, 324, "1.0"},
    {"VXI0::40::INSTR", 5, 0, 40, 579, "1.1"},
    {"VXI0::64::INSTR", 8, 0, 64, 0x0211, nullptr},
};

}  // namespace

SimStation sim_default_station() {
  SimStation st{};
  for (const DefaultEntry &d : kDefault) {
    SimResource r{};
    RsrcName parsed;
    rsrc_name_parse(d.descriptor, &parsed);
    r.descriptor = d.descriptor;
    r.canonical = parsed.canonical;
    r.intf_type = parsed.intf_type;
    r.intf_num = parsed.intf_num;
    r.slot = (ViUInt16)d.slot;
    r.mainframe_la = (ViUInt16)d.mainframe_la;
    r.la = (ViUInt16)d.la;
    r.model_code = (ViUInt16)d.model_code;
    r.manf_id = 0xFFF;
    r.dmm = sim_default_dmm();
    r.is_dmm = d.firmware != nullptr;
    if (r.is_dmm) r.dmm.identity = sim_identity(r.model_code, r.la, d.firmware);
    st.resources.push_back(r);
  }
  return st;
}
