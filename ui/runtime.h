// The run-time around the program's main function: start and close the toolkit.
#pragma once

// Starts the toolkit's run-time; false (with the reason on stderr) when it cannot,
// for example when there is no display to connect to.
bool StartRuntime(int *argc, char **argv);
// Closes the run-time after the program's main function has returned.
void StopRuntime();
