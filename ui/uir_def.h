// Record types of the UI definition "dmm.uir": panels, controls, items and the menu bar,
// carried as const tables (texts in Windows-1251). Read by the toolkit and its tests.
#pragma once
#include <cstdint>
#include "ui/toolkit.h"

namespace uir {

enum class Kind { Numeric, String, TextMsg, Ring, Switch, Toggle, Command, Led, List, Picture, Decoration };
enum class Type { None, Int32, UInt32, Int16, UInt16, Float64, Text };
enum class Format { Decimal, Scientific };

constexpr int NO_COLOR = -1;
constexpr int NOT_PLACED = -1;

struct Item {
  const char *text;
  double value;
};

struct Control {
  int id = 0;
  const char *name = nullptr;  // the constant's name
  Kind kind = Kind::Decoration;
  bool operable = false;
  bool hidden = false;
  const char *label = nullptr;  // nullptr: no label
  // Where a label placed apart from its control stands; NOT_PLACED: the label is the
  // control's own text (a button's text).
  int labelX = NOT_PLACED, labelY = NOT_PLACED;
  const char *offText = nullptr;  // switch and toggle texts
  const char *onText = nullptr;
  int offX = 0, offY = 0, onX = 0, onY = 0;  // the switch's texts beside it
  Type type = Type::None;
  double designValue = 0;            // numerics, switches, toggles, LEDs
  const char *designText = nullptr;  // strings and text messages
  int maxLength = 0;                 // text controls
  const Item *items = nullptr;
  int itemCount = 0;
  int designItem = 0;    // rings: position of the item shown at load
  bool limited = false;  // numerics: values outside minimum..maximum are refused
  double minimum = 0, maximum = 0;
  Format format = Format::Decimal;
  CtrlCallbackPtr callback = nullptr;
  const char *shortcut = nullptr;  // key sequence pressing a button, e.g. "Ctrl+W"
  int x = 0, y = 0, width = 0, height = 0;
  int fontSize = 0;       // the design's size, drawn in pixels; 0: standard dialog font
  int labelFontSize = 0;  // the same for a label placed apart
  bool courier = false;
  int textColor = NO_COLOR, backColor = NO_COLOR;  // 0xRRGGBB; a coloured decoration is filled
  int onColor = NO_COLOR, offColor = NO_COLOR;     // LED lamp, toggle face (none: the panel's gray)
  int captions[2] = {0, 0};  // ids of the text messages that caption a control without a label
};

struct Panel {
  int resourceId;
  const char *name;
  const char *title;
  int width, height;
  int screenX, screenY;
  int background;
  const Control *controls;
  int controlCount;
  bool hasMenuBar;
  int closeControl;  // the button that the window frame's close box presses
  int defaultControl;  // dialogs: the button Return presses where no control takes it; 0: none
};

enum class MenuKind { Menu, Item, Separator, Submenu };

struct MenuEntry {
  int id;
  const char *name;
  MenuKind kind;
  int parent;                // 0: in the bar; else the id of the menu or submenu holding it
  const char *text;
  MenuCallbackPtr callback;
  const char *shortcut;      // nullptr: none
  int checkedAtLoad;         // -1: no check mark, 0 unchecked, 1 checked
};

extern const Panel panels[];      // MP, SI, ABOUT
extern const int panelCount;
extern const MenuEntry menuBar[];  // MENU, ids 2 to 22 depth first
extern const int menuEntryCount;
extern const char *const fileName; // "dmm.uir"

const Panel *FindPanel(int resourceId);

}  // namespace uir
