// The station a newcomer sees without a station file: a slot-0 controller, two supported
// multimeters and one instrument of another model; and the defaults of every multimeter.
#include <string>

#include "platform/models/models.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim_station.h"

namespace {

struct DefaultEntry {
  const char *descriptor;
  int slot, mainframe_la, la, model_code;
  bool dmm;  // false: no simulated device
};
const DefaultEntry kDefault[] = {
    {"VXI0::0::INSTR", 0, 0, 0, 0x0FFC, false},
    {"VXI0::24::INSTR", 3, 0, 24, VXM_MODEL_VK9, true},
    {"VXI0::40::INSTR", 5, 0, 40, VXM_MODEL_E1412A, true},
    {"VXI0::64::INSTR", 8, 0, 64, 0x0211, false},
};

}  // namespace

std::string sim_identity(ViUInt16 model_code, ViUInt16 la, const char *firmware) {
  const models::Model &m = models::ForCode(model_code & 0xFFF);
  std::string serial = m.serial != nullptr ? m.serial : std::to_string(10000 + la);
  return std::string(m.maker) + "," + m.identity + "," + serial + "," + (firmware ? firmware : m.firmware[0]);
}

SimDmmConfig sim_default_dmm(ViUInt16 model_code) {
  SimDmmConfig c{};
  c.model_code = model_code;
  c.identity = sim_identity(model_code, 0, nullptr);
  // In the order of SimFunction: volts, AC volts, amperes, ohms, ohms, AC amperes, hertz,
  // seconds and a ratio.
  const double signals[SIM_FUNCTIONS] = {1.234567, 0.5, 0.0123456, 1234.567, 1234.5, 0.05, 1000.0, 1e-3, 0.5};
  for (int f = 0; f < SIM_FUNCTIONS; ++f) c.signal[f] = signals[f];
  c.noise = 2e-6;
  c.reading_time = -1;
  c.reset_function = SIM_VOLT;
  return c;
}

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
    r.dmm = sim_default_dmm(r.model_code);
    r.is_dmm = d.dmm;
    if (r.is_dmm) r.dmm.identity = sim_identity(r.model_code, r.la, nullptr);
    st.resources.push_back(r);
  }
  return st;
}
