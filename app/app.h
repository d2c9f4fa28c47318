// Fixed values of start-up and the event loop, and one pass of the loop. WinMain itself is
// declared in ui/toolkit.h, as the entry point the run-time calls; the shared variables are
// in app/shared/shared.h.
#pragma once

constexpr const char *UIR_FILE = "dmm.uir";
constexpr int IDLE_PAUSE_MS = 20;

// One pass of the event loop: the pending events, then the next reading of an active run.
// False when no run is active, and the loop pauses before its next pass.
bool EventLoopPass();
