// Starting and ending dmm-station for the tests and the benchmark.
#include "tests/platform/station/station_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

// Runs the station as a child process and learns its port from the first line it prints.
// StartStation fills StationProcess, and StopStation needs its pid to end and reap the child, also
// when the start failed after the fork. ResidentKiB only reads /proc.
bool StartStation(StationProcess *s, const std::string &program, const std::vector<std::string> &args,
                  std::string *output, const std::vector<std::string> &environment) {
  int out[2];
  if (pipe(out) != 0) return false;
  std::vector<char *> argv{(char *)program.c_str()};
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  argv.push_back(nullptr);
  s->pid = fork();
  if (s->pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    for (const std::string &entry : environment) putenv((char *)entry.c_str());
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // With the parent's write end open, read would not see end of file when the child exits early.
  close(out[1]);
  // The ready line, within 10 s.
  std::string text;
  pollfd p{out[0], POLLIN, 0};
  while (text.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
    char buf[512];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, (size_t)n);
  }
  close(out[0]);
  *output = text;
  const std::string prefix = "dmm-station: 127.0.0.1:";
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  s->ready_line = text.substr(0, text.find('\n'));
  unsigned port = 0;
  std::from_chars(text.data() + prefix.size(), text.data() + text.size(), port);
  s->port = (uint16_t)port;
  return port != 0;
}

int StopStation(StationProcess *s) {
  // kill with pid -1 would signal every process it may reach, so a station not started or already
  // stopped ends here.
  if (s->pid <= 0) return -1;
  kill(s->pid, SIGTERM);
  int status = 0;
  waitpid(s->pid, &status, 0);
  s->pid = -1;
  return status;
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // For "VmRSS: 5120 kB", atol skips the blanks after the colon and stops at the unit, giving
  // 5120.
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  return -1;
}
