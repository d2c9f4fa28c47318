// What the LAN library's tests call besides VISA.
#pragma once
#include <cstddef>

// Forgets every session and DMM_VXI11, which the next viOpenDefaultRM reads again.
void lan_restart();
// The sessions open now.
size_t lan_live_sessions();
