// The registry of loaded panels, their controls and menu bars: finding them by handle,
// running their callbacks, and how their definitions' texts and numbers read on screen.
// The ground the toolkit's files and its test helpers stand on; the program never includes it.
#pragma once
#include <QString>
#include <iterator>
#include <string>

#include "ui/qt/state.h"
#include "ui/uir_def.h"

class QAbstractButton;
class QWidget;

namespace tk {

// What a control of a kind holds as its value; a command button's number is only kept.
enum class Holds { Nothing, Number, OnOff, Item, Text };

// How each kind's widget is made (panels.cpp): from the panel's inside, the control and the
// panel's handle, with its events connected to the control's callback.
using MakeWidget = QWidget *(*)(QWidget *parent, Control &c, int panel);
QWidget *MakeNumeric(QWidget *parent, Control &c, int panel);
QWidget *MakeString(QWidget *parent, Control &c, int panel);
QWidget *MakeTextMsg(QWidget *parent, Control &c, int panel);
QWidget *MakeRing(QWidget *parent, Control &c, int panel);
QWidget *MakeSwitch(QWidget *parent, Control &c, int panel);
QWidget *MakeToggle(QWidget *parent, Control &c, int panel);
QWidget *MakeCommand(QWidget *parent, Control &c, int panel);
QWidget *MakeLed(QWidget *parent, Control &c, int panel);
QWidget *MakeList(QWidget *parent, Control &c, int panel);
QWidget *MakePicture(QWidget *parent, Control &c, int panel);
QWidget *MakeDecoration(QWidget *parent, Control &c, int panel);
// What a kind adds to its widget once the control's label is placed (panels.cpp).
using DressWidget = void (*)(QWidget *parent, Control &c);
void DressSwitch(QWidget *parent, Control &c);  // the texts beside the switch
void DressList(QWidget *parent, Control &c);    // the label as the heading of the columns

struct KindTraits {
  uir::Kind kind;
  Holds holds;
  bool button;       // drawn as a push button, its face filled with its palette's colour
  bool namesItself;  // the text it shows is its accessible name
  MakeWidget make;
  DressWidget dress;  // nullptr: nothing
};

// Every control kind, in the order of uir::Kind.
inline constexpr KindTraits kKinds[] = {
    {.kind = uir::Kind::Numeric, .holds = Holds::Number, .button = false, .namesItself = false,
     .make = MakeNumeric, .dress = nullptr},
    {.kind = uir::Kind::String, .holds = Holds::Text, .button = false, .namesItself = false,
     .make = MakeString, .dress = nullptr},
    {.kind = uir::Kind::TextMsg, .holds = Holds::Text, .button = false, .namesItself = true,
     .make = MakeTextMsg, .dress = nullptr},
    {.kind = uir::Kind::Ring, .holds = Holds::Item, .button = false, .namesItself = false,
     .make = MakeRing, .dress = nullptr},
    {.kind = uir::Kind::Switch, .holds = Holds::OnOff, .button = false, .namesItself = false,
     .make = MakeSwitch, .dress = DressSwitch},
    {.kind = uir::Kind::Toggle, .holds = Holds::OnOff, .button = true, .namesItself = true,
     .make = MakeToggle, .dress = nullptr},
    {.kind = uir::Kind::Command, .holds = Holds::Number, .button = true, .namesItself = true,
     .make = MakeCommand, .dress = nullptr},
    {.kind = uir::Kind::Led, .holds = Holds::OnOff, .button = false, .namesItself = false,
     .make = MakeLed, .dress = nullptr},
    {.kind = uir::Kind::List, .holds = Holds::Item, .button = false, .namesItself = false,
     .make = MakeList, .dress = DressList},
    {.kind = uir::Kind::Picture, .holds = Holds::Nothing, .button = false, .namesItself = false,
     .make = MakePicture, .dress = nullptr},
    {.kind = uir::Kind::Decoration, .holds = Holds::Nothing, .button = false, .namesItself = false,
     .make = MakeDecoration, .dress = nullptr},
};

static_assert(
    [] {
      for (int i = 0; i < int(std::size(kKinds)); ++i)
        if (int(kKinds[i].kind) != i) return false;
      return std::size(kKinds) == size_t(uir::Kind::Decoration) + 1;
    }(),
    "one row for each kind, in the order of uir::Kind");

inline const KindTraits &TraitsOf(uir::Kind kind) { return kKinds[int(kind)]; }

Panel *FindPanel(int handle);
Control *FindControl(int panel, int control);
MenuBar *FindMenuBar(int handle);
// The button widget of a control, or nullptr.
QAbstractButton *ButtonOf(Panel &p, int control);

// The loaded panel that carries the menu bar, the one the dialogs belong to; nullptr: none.
Panel *Owner();

// The window a popup is centred over: the active one, else the panel active last while
// it is shown, else the shown panel that carries the menu bar; nullptr: the screen.
QWidget *PopupParent();

// Runs a control's or a menu item's callback as for an operator action.
void FireControl(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);
void FireMenu(int menuBar, int menuItem);

// Display text of a definition text: "__" marks the access key, '&' shows as itself.
QString DisplayText(const std::string &text);

// A numeric value as the control's format shows it.
QString FormatNumber(const uir::Control &def, double value);

}  // namespace tk
