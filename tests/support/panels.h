// Loads the three panels into the program's handles, as start-up does, for tests of the
// program's logic; and discards them again.
#pragma once

// Loads MP, SI and ABOUT and takes the menu bar; returns false when a panel fails to load.
bool LoadProgramPanels();
void DiscardProgramPanels();
