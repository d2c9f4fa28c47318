// Everything the toolkit remembers between two calls, in one structure with one instance:
// the loaded panels and their controls, the widgets waiting for a frame, the cursor, the
// run-time and the open files. Internal to the toolkit and its test helpers.
#pragma once
#include <QPointer>
#include <QtGlobal>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ui/qt/frames.h"
#include "ui/toolkit.h"
#include "ui/uir_def.h"

class QAction;
class QApplication;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;
struct xcb_connection_t;

namespace tk {

class BusyWatch;
class Pacer;
class GlyphFonts;

// A ring's or list's item as the program wrote it.
struct Item {
  std::string text;  // Windows-1251
  double value;      // what the control's value becomes while the item is shown
  bool checked;      // lists: the item's check mark
};

// What a frame calls before it draws, for a widget that asked (MarkAtFrame).
struct FrameMark {
  QPointer<QWidget> widget;  // gone: nothing is called
  std::function<void()> mark;
};

// A loaded control: the definition it was made from, its widgets and its value.
struct Control {
  const uir::Control *def;  // the control in the UI definition
  QWidget *widget;          // the control itself
  QLabel *label;            // a label placed apart, or nullptr
  QLabel *offLabel;         // the switch's texts beside it, or nullptr
  QLabel *onLabel;
  double value;             // numeric value of every kind but the text ones
  std::string text;         // value of the text kinds, Windows-1251
  std::string labelText;    // label or button text, Windows-1251
  std::vector<Item> items;  // rings and lists
  int shown;                // rings and lists: position of the current item, -1 none
};

// The menu bar of a loaded panel.
struct MenuBar {
  int handle;                        // as GetPanelMenuBar gives it
  int panel;                         // the handle of the panel that carries it
  QMenuBar *bar;                     // the panel window's own
  std::map<int, QAction *> actions;  // every entry but the submenu, by id
  std::map<int, QMenu *> menus;      // menus and the submenu, by id
};

// A loaded panel.
struct Panel {
  int handle;                     // as LoadPanel gives it
  const uir::Panel *def;          // the panel in the UI definition
  QMainWindow *window;            // its window
  QWidget *content;               // the window's inside, parent of every control's widgets
  std::vector<Control> controls;  // by id - 2
  MenuBar *menuBar;               // nullptr: none
};

// How a file opened for writing gets its content.
enum class Writing { None, Replacement, InPlace };

// A file opened through CVI_OpenFile.
struct OpenFile {
  int fd;                 // the descriptor reads and writes go through
  Writing writing;        // None: opened to read, or to write over what is there
  std::string target;     // the file written: the named path with its symlinks followed
  std::string temporary;  // Replacement: the file that takes the target's place
  struct stat old;        // the target when opened; old.st_nlink 0: there was none
  bool readable;          // InPlace: the old bytes can be read back for a failed write
  std::string pending;    // InPlace: the content, written when the file is closed
  bool failed;            // Replacement: a write failed, the target must not be replaced
};

struct State {
  // --- Panels, controls and menu bars (panels.cpp makes and discards them, registry.cpp finds them).
  std::map<int, Panel *> panels;      // loaded panels by handle
  std::map<int, MenuBar *> menuBars;  // their menu bars by handle
  int lastHandle = 0;                 // the last handle given to a panel or menu bar; none is reused
  int lastActive = 0;                 // the panel whose window was active last, which popups stand over

  // --- What the widgets show (show.cpp).
  std::set<Control *> pending;  // rings and lists whose widgets lag behind their items
  // The item texts each ring's and list's widget holds, as the program wrote them: every
  // reading redraws the range ring with the same items, and comparing them costs no Qt call.
  std::map<const QWidget *, std::vector<std::string>> widgetItems;

  // --- Drawing (glyphs.cpp).
  QPointer<GlyphFonts> glyphFonts;  // the number glyphs of each font fields draw in; made with the first

  // --- Frame pacing (frames.cpp).
  FrameClock frameClock = nullptr;                // the clock it reads; nullptr: the steady clock
  int64_t framesDrawn = 0;                        // frames drawn since the start
  int64_t lastFrame = LONG_AGO;                   // when the last frame was drawn, by that clock
  std::vector<QPointer<QWidget>> waitingWindows;  // paced windows whose repaint is held back
  std::vector<FrameMark> frameMarks;              // what the next frame calls before it draws
  bool marking = false;                           // a frame is calling them
  bool drawingFrame = false;                      // a frame is passing the held-back repaints on
  QPointer<Pacer> pacer;  // holds the repaints back and wakes the frames; made with the first paced window

  // --- The keyboard (keyboard.cpp).
  std::vector<QPointer<QWidget>> focusOrder;  // windows in the order they took the focus, the last last

  // --- The cursor (events.cpp).
  int cursor = CURSOR_RESTORE;  // the cursor last set through SetMouseCursor

  // --- The busy watch (busy.cpp); the counters are read by its thread.
  std::atomic<uint64_t> beats{0};   // times the main thread came to event processing
  std::atomic<int> inEventLoop{0};  // modal loops running on the main thread now
  BusyWatch *busyWatch = nullptr;   // its thread and the windows it covers; nullptr: not watching

  // --- Accessibility (accessible.cpp).
  bool describerInstalled = false;  // Qt asks the toolkit to describe its own widgets

  // --- The run-time (runtime.cpp).
  QApplication *application = nullptr;   // while started
  xcb_connection_t *probe = nullptr;     // the display's test connection, until Qt has its own
  QtMessageHandler qtHandler = nullptr;  // Qt's own, while the run-time starts
  std::string startMessages;             // what Qt said while the run-time started
  bool busBarred = false;  // the run-time set the session bus address "disabled:", not the user

  // --- Files (files.cpp).
  std::map<int, OpenFile> openFiles;              // open files by handle
  int lastFileHandle = 0;                         // the last handle given to a file; none is reused
  std::optional<std::mt19937_64> temporaryNames;  // picks temporary files' names; seeded at the first
};

extern State state;  // the one instance, in state.cpp

}  // namespace tk
