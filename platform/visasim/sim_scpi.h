// The simulated multimeter's SCPI: its command table, its state and the execution of a
// program message into a response.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "platform/visasim/sim_station.h"

namespace models {
struct Model;
}

constexpr int SIM_ERROR_QUEUE = 20;
constexpr int SIM_ERROR_TEXT = 128;
constexpr int SIM_OUTPUT = 1024;
constexpr int SIM_MAX_COMMAND_FAULTS = 16;  // per multimeter

// The live state of one simulated multimeter.
struct SimDmm {
  const SimDmmConfig *config;
  const models::Model *model;  // the row of its model code: what differs per model
  SimFunction function;
  int range[SIM_FUNCTIONS];  // index into the function's range table
  bool autorange[SIM_FUNCTIONS];
  bool autozero, autoimp;
  char errors[SIM_ERROR_QUEUE][SIM_ERROR_TEXT];
  int error_head, error_count;
  char output[SIM_OUTPUT];  // the pending response, '\n'-terminated
  size_t output_len, output_pos;
  double output_delay;  // seconds of measuring before the response is there
  bool mute;            // a command timed out: nothing answers until a query is swallowed
  bool stall;           // the silence is a stall: a read waits the session's timeout
  uint64_t rng;
  int fault_calls[SIM_MAX_COMMAND_FAULTS];  // calls counted per fault of config->faults
};

// Finds the command table row of a header such as "CONF:VOLT" or "READ?".
bool sim_scpi_resolve(std::string_view header, int *row, bool *query);
// Puts the multimeter into its power-on state (its *RST state with an empty queue).
void sim_dmm_power_on(SimDmm *dmm, const SimDmmConfig *config, uint64_t seed);
// Runs one program message (commands separated by ';', lines by '\n').
void sim_dmm_execute(SimDmm *dmm, std::string_view message);
// Device clear: discards pending output and recovers a command that hung.
void sim_dmm_clear(SimDmm *dmm);
// The status byte, as *STB? and a serial poll read it: the error queue's bit (4) and the
// message-available bit (16).
int sim_dmm_status_byte(const SimDmm *dmm);
// Range tables: count and values of a function.
int sim_range_count(SimFunction f);
double sim_range_value(SimFunction f, int index);
// Whether the multimeters of that model code have the function.
bool sim_model_has_function(ViUInt16 model_code, SimFunction f);
// A function as FUNCtion "..." names it ("VOLT", "VOLT:AC", "CURR:DC", "FRES", "VOLT:RAT", ...).
bool sim_function_by_name(std::string_view name, SimFunction *out);
