// The process start: the run-time first, then the program's WinMain, whose result ends the
// process; without a run-time (no display) WinMain is never called.
#include <string>

#include "ui/runtime.h"
#include "ui/toolkit.h"

int main(int argc, char **argv) {
  if (!StartRuntime(&argc, argv)) return -1;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int result = WinMain(nullptr, nullptr, commandLine.data(), 1);
  StopRuntime();
  return result;
}
