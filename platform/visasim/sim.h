// Internals of the simulated VISA library that its tests reach directly.
#pragma once
#include <cstddef>

// Forgets the station and closes every session (their numbers stay used): the next
// viOpenDefaultRM loads the station named by DMM_STATION again.
void sim_restart();
// What the simulator keeps for open sessions, for tests that it gives memory back: the
// sessions open, the matches their find lists have room for, the multimeters made.
size_t sim_live_sessions();
size_t sim_find_list_capacity();
size_t sim_live_devices();
