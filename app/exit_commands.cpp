// The two exit commands: they only raise the exit flag that the event loop tests.
#include "app/shared/shared.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

int mpExit(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) FlagExit = 1;
  return 0;
}

void mnuExit(int, int, void *, int) { FlagExit = 1; }
