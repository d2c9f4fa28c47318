// The program's main function, its exit commands and the variables every part shares.
#pragma once
#include <cstdint>

extern int32_t mainPanel;    // handle of panel MP
extern int32_t selectPanel;  // handle of panel SI
extern int32_t aboutPanel;   // handle of panel ABOUT
extern int32_t menuBar;      // handle of the menu bar of MP
extern int32_t FlagExit;     // exit requested; set once, read by the event loop
extern int32_t Run;          // 1 while a measurement run is active
extern uint32_t vi;          // driver session of the chosen instrument; 0 means none
extern char TitleMsg[64];    // instrument title, Windows-1251, title of driver popups

// Fixed values of start-up and the loop.
constexpr const char *UIR_FILE = "dmm.uir";
constexpr int IDLE_PAUSE_MS = 20;

int WinMain(void *instance, void *previousInstance, char *commandLine, int showMode);
