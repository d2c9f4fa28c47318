// Runs the simulated station in the test process: a station written from text, a resource
// manager on it, and SCPI exchanges with its instruments.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/visasim/sim.h"
#include "platform/visa/visa.h"
#include "tests/support/scratch_file.h"

// A path in the test process's own folder, for a station file a test makes itself.
inline std::string station_file_path(const std::string &name) { return scratch::path(name); }

// Writes text to a file of the test process's own and returns its path.
inline std::string write_station_file(const std::string &text, const std::string &name = "station.yaml") {
  return scratch::write_file(name, text);
}

// Loads a station (the built-in one for empty text) and opens a resource manager on it.
inline ViSession start_station(const std::string &yaml) {
  if (yaml.empty()) {
    unsetenv("DMM_STATION");
  } else {
    setenv("DMM_STATION", write_station_file(yaml).c_str(), 1);
  }
  sim_restart();
  ViSession rm = VI_NULL;
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  return rm;
}

inline ViSession open_instr(ViSession rm, const char *name) {
  ViSession vi = VI_NULL;
  EXPECT_EQ(viOpen(rm, name, VI_NO_LOCK, 0, &vi), VI_SUCCESS) << name;
  return vi;
}

inline ViStatus send(ViSession vi, const std::string &line) {
  ViUInt32 n = 0;
  return viWrite(vi, (ViConstBuf)line.data(), (ViUInt32)line.size(), &n);
}

// The whole response without its terminator, or "<status>" when the read fails.
inline std::string receive(ViSession vi) {
  char buf[1024];
  ViUInt32 n = 0;
  ViStatus st = viRead(vi, (ViBuf)buf, sizeof buf, &n);
  if (st < 0) return "<" + std::to_string(st) + ">";
  std::string r(buf, n);
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

inline std::string query(ViSession vi, const std::string &line) {
  EXPECT_EQ(send(vi, line), VI_SUCCESS);
  return receive(vi);
}

inline const std::string kTimeout = "<" + std::to_string(VI_ERROR_TMO) + ">";
