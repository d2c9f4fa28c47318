// A stand-in WinMain for the process-start test: it leaves a mark on stdout and returns 7.
#include <cstdio>

#include "ui/toolkit.h"

int WinMain(void *, void *, char *commandLine, int showMode) {
  std::printf("WinMain called: \"%s\" %d\n", commandLine, showMode);
  return 7;
}
