// What screen readers and UI-automation tools are told about a panel's controls.
#pragma once
#include "ui/qt/state.h"

namespace tk {
class Field;

// From now on the toolkit describes its own widgets to screen readers. Called before the
// first panel is made, as Qt keeps the description it gave a widget first.
void DescribeWidgets();
// Gives every control of a panel its accessible name (its label, the captions placed
// beside it, or its constant's name) and ties the labels to their controls.
void DescribeForAccessibility(Panel &p);
// Tells listening readers a field's new text, a few times a second at most.
void TellReaders(Field *f);
}  // namespace tk
