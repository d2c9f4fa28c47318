// dmm-station run by a test: started on a station file, its ready line read, its port
// known; ended with SIGTERM, whose exit status the test checks.
#pragma once
#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

struct StationProcess {
  pid_t pid = -1;
  uint16_t port = 0;
  std::string ready_line;
};

// Starts program with arguments; false (with what it printed) when no ready line came.
// environment: NAME=VALUE entries added to the test's own.
bool StartStation(StationProcess *s, const std::string &program, const std::vector<std::string> &args,
                  std::string *output, const std::vector<std::string> &environment = {});
// Sends SIGTERM and waits; the exit status as waitpid gives it.
int StopStation(StationProcess *s);
// The resident memory of the process in KiB, from /proc.
long ResidentKiB(pid_t pid);
