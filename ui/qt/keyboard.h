// Where the keyboard goes between the panels and popups, with or without a window manager.
#pragma once

namespace tk {
// From now on a panel or popup that goes away hands the focus back, and Return that no
// control of a dialog panel takes presses its default button. The run-time calls it once.
void KeepKeyboard();
}  // namespace tk
