// Runs the simulated station in the test process: a station written from text, a resource
// manager on it, and SCPI exchanges with its instruments.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/visa/sim.h"
#include "platform/visa/visa.h"

// A path under the test's temporary folder. It holds the user and the process, so that a
// file another user's run left there cannot stand in for this one's.
inline std::string station_file_path(const std::string &name) {
  return testing::TempDir() + "/visasim-" + std::to_string(getuid()) + "-" + std::to_string(getpid()) + "-" + name;
}

// Writes text to a fresh file under the test's temporary folder and returns its path.
inline std::string write_station_file(const std::string &text, const std::string &name = "station.yaml") {
  std::string path = station_file_path(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return path;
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
