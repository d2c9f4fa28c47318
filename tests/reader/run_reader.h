// Runs the built dmm-read as a child process and collects what it says.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct ReaderRun {
  int code;         // exit code; 128 + the signal when a signal ended it
  std::string out;  // stdout
  std::string err;  // stderr
};

struct ReaderHooks {
  std::vector<std::string> env;         // NAME=VALUE entries set for the child
  std::function<bool()> signalWhen;     // polled while the child runs; true sends `signal`
  int signal = 0;
  bool terminal = false;                // stderr on a pseudo-terminal
  bool stdoutOnTerminal = false;        // with terminal: stdout on that terminal too
  std::string stdoutFile;               // stdout into this file instead of the test's pipe
  bool stdoutClosed = false;            // started with descriptor 1 closed
  bool stdoutUnread = false;            // the pipe is read only once the child has ended
  size_t closeStdoutAfter = 0;          // the pipe is closed once this many lines came
  long fileSizeLimit = 0;               // RLIMIT_FSIZE in bytes, SIGXFSZ ignored: a disk full
};

// Runs dmm-read with the arguments; a child that has not ended after 30 s is killed and
// the test fails.
ReaderRun RunReader(const std::vector<std::string> &args, const ReaderHooks &hooks = {});

// The lines of a text, without their line ends; a last line without one is kept as is.
std::vector<std::string> Lines(const std::string &text);
