// The toolkit's registry of loaded panels, their controls and menu bars. Internal to the
// toolkit and its test helpers; the program never includes it.
#pragma once
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "ui/uir_def.h"

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace tk {

struct Item {
  std::string text;  // Windows-1251
  double value;
  bool checked;
};

struct Control {
  const uir::Control *def;
  QWidget *widget;       // the control itself
  QLabel *label;         // a label placed apart, or nullptr
  QLabel *offLabel;      // the switch's texts beside it
  QLabel *onLabel;
  double value;          // numeric value of every kind but the text ones
  std::string text;      // value of the text kinds, Windows-1251
  std::string labelText; // label or button text, Windows-1251
  std::vector<Item> items;
  int shown;             // rings and lists: position of the current item, -1 none
};

struct MenuBar {
  int handle;
  int panel;
  QMenuBar *bar;
  std::map<int, QAction *> actions;  // every entry but the submenu, by id
  std::map<int, QMenu *> menus;      // menus and the submenu, by id
};

struct Panel {
  int handle;
  const uir::Panel *def;
  QMainWindow *window;
  QWidget *content;
  std::vector<Control> controls;  // by id - 2
  MenuBar *menuBar;               // nullptr: none
};

Panel *FindPanel(int handle);
Control *FindControl(int panel, int control);
MenuBar *FindMenuBar(int handle);

// Runs a control's or a menu item's callback as for an operator action.
void FireControl(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);
void FireMenu(int menuBar, int menuItem);

// Display text of a definition text: "__" marks the access key, '&' shows as itself.
QString DisplayText(const std::string &text);

int LastCursor();  // the last cursor SetMouseCursor set

// The window a popup is centred over: the active one, else the panel active last while
// it is shown, else the shown panel that carries the menu bar; nullptr: the screen.
QWidget *PopupParent();

// Gives every control of a panel its accessible name (its label, the captions placed
// beside it, or its constant's name) and ties the labels to their controls.
void DescribeForAccessibility(Panel &p);

}  // namespace tk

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
// A numeric value as the control's format shows it.
QString FormatNumber(const uir::Control &def, double value);
}  // namespace tk
