// The simulated VXI station: its resources as the station file or the built-in default
// describes them, and the settings of each simulated multimeter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/visa/visa.h"

// Measurement functions of the simulated multimeter, in the order of its tables; which of
// them a multimeter has is its model's (platform/models/models.h).
enum SimFunction {
  SIM_VOLT, SIM_VOLT_AC, SIM_CURR, SIM_RES, SIM_FRES, SIM_CURR_AC, SIM_FREQ, SIM_PER, SIM_VOLT_RATIO,
  SIM_FUNCTIONS
};

// What a faulty command does: queue an error, stop answering (the read times out at once,
// or only after the session's timeout, as a real silence does), or answer a query wrongly.
enum SimFaultKind { SIM_FAULT_ERROR, SIM_FAULT_TIMEOUT, SIM_FAULT_STALL, SIM_FAULT_REPLY };

// How SIM_FAULT_REPLY spoils the answer of its query.
enum SimReplyFault { SIM_REPLY_EMPTY, SIM_REPLY_GARBLED, SIM_REPLY_TRUNCATED, SIM_REPLY_OVERLONG, SIM_REPLY_WRONG_TYPE };

// An SCPI command that misbehaves from its nth call on, once or for good.
struct SimCommandFault {
  int command;  // row of the command table (sim_scpi.h)
  bool query;
  SimFaultKind kind;
  int from;
  bool forever;
  std::string error;    // pushed into the error queue by SIM_FAULT_ERROR
  SimReplyFault reply;  // for SIM_FAULT_REPLY
};

// An attribute whose reading gives a status instead of the value.
struct SimAttrFault {
  ViAttr attr;
  ViStatus status;
};

struct SimDmmConfig {
  uint16_t model_code;  // the model it measures as; its identity may say otherwise
  std::string identity;
  double signal[SIM_FUNCTIONS];
  double noise;         // standard deviation, in the unit of the function
  double reading_time;  // seconds per READ?; negative: the model's for its settings
  SimFunction reset_function;
  int self_test_code;
  std::vector<SimCommandFault> faults;
};

struct SimResource {
  std::string descriptor;
  std::string canonical;  // for opening by any spelling of the same descriptor
  ViUInt16 intf_type, intf_num;
  ViUInt16 slot, mainframe_la, la, model_code, manf_id;  // 16-bit patterns
  ViStatus open_fault;       // 0: viOpen works
  int open_from;             // the first viOpen that fails (1-based)
  bool open_forever;         // every viOpen from then on, or only that one
  ViStatus find_next_fault;  // 0: viFindNext returns this resource
  std::vector<SimAttrFault> attr_faults;
  bool is_dmm;
  SimDmmConfig dmm;
};

struct SimStation {
  std::vector<SimResource> resources;
  ViStatus find_next_fault;  // every viFindNext fails with it; 0: none
};

// The *IDN? answer of a simulated multimeter: the model its model code stands for, a serial
// number from its logical address, and that firmware (nullptr: the model's first known one).
std::string sim_identity(ViUInt16 model_code, ViUInt16 la, const char *firmware);
// Defaults of a multimeter entry of that model code (identity, signals, noise, reading
// time, ...).
SimDmmConfig sim_default_dmm(ViUInt16 model_code);
// The station compiled in, used when no station file is named.
SimStation sim_default_station();
// Reads a station file into out. On failure returns VI_ERROR_SYSTEM_ERROR (unreadable) or
// VI_ERROR_INV_SETUP, with one line naming the file, the line and the field in message.
ViStatus sim_load_station(const std::string &path, SimStation *out, std::string *message);
// The same for the text of a station file; name stands for the file in the message.
ViStatus sim_parse_station(const std::string &text, const std::string &name, SimStation *out,
                           std::string *message);
