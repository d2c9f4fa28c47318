// The variables that every part of the program shares, owned by start-up. This folder is
// the ground floor: it includes nothing of the program, so every folder may include it.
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
