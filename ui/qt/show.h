// What the widgets show: each control's widget brought in line with its value, shown item
// or text, without running a callback. Below both the panels, which show the design's
// values, and the value calls, which show what the program writes.
#pragma once
#include "ui/qt/state.h"

namespace tk {
// Brings a control's widget in line with its value, shown item or text. Rings and lists
// follow their items at the next FlushPending, so that items rebuilt the same as before
// change nothing on screen.
void ShowControl(Control &c);
// Brings the widgets of rings and lists in line with their items (before events are
// processed, a popup is shown, or the test helpers look).
void FlushPending();
// Forgets the pending updates of a panel's controls before they go.
void ForgetPending(Panel &p);
}  // namespace tk
