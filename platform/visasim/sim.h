// Internals of the simulated VISA library that its tests reach directly.
#pragma once

// Forgets the station and closes every session (their numbers stay used): the next
// viOpenDefaultRM loads the station named by DMM_STATION again.
void sim_restart();
