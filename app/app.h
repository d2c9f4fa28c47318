// Fixed values of start-up and the event loop. WinMain itself is declared in ui/toolkit.h,
// as the entry point the run-time calls; the shared variables are in app/shared/shared.h.
#pragma once

constexpr const char *UIR_FILE = "dmm.uir";
constexpr int IDLE_PAUSE_MS = 20;
