// Identifiers of the UI definition "dmm.uir" and the callbacks it binds by name.
#pragma once

// Panel resource ids for LoadPanel.
constexpr int ABOUT = 1;
constexpr int MP = 2;
constexpr int SI = 3;

// Controls of panel MP.
namespace mp {
constexpr int TRIGSRC = 2;
constexpr int SourceText = 3;
constexpr int APER = 4;
constexpr int APERTURE = 5;
constexpr int RANGE = 6;
constexpr int RESULT = 7;
constexpr int AUTOIMP = 8;
constexpr int AUTOZERO = 9;
constexpr int UNITS = 10;
constexpr int MODE = 11;
constexpr int kCountText_3 = 12;
constexpr int kCountText_2 = 13;
constexpr int TRIGCNT = 14;
constexpr int MEASNUM = 15;
constexpr int Close = 16;
constexpr int SELFTEST = 17;
constexpr int RESET = 18;
constexpr int LFR = 19;
constexpr int PICTURE_2 = 20;
constexpr int START = 21;
constexpr int DECORATION_9 = 22;
constexpr int SAMPLE = 23;
constexpr int SAMPLECOUNT_2 = 24;
constexpr int SAMPLECOUNT = 25;
constexpr int kRangText = 26;
constexpr int kFuncLabel = 27;
constexpr int kResText = 28;
constexpr int DECORATION_10 = 29;
constexpr int PICTURE = 30;
constexpr int LED = 31;
constexpr int I = 32;
constexpr int S = 33;
constexpr int K = 34;
constexpr int DECORATION_2 = 35;
constexpr int DECORATION = 36;
constexpr int DECORATION_3 = 37;
constexpr int DECORATION_5 = 38;
constexpr int DECORATION_7 = 39;
constexpr int DECORATION_6 = 40;
constexpr int MDEC = 41;
constexpr int INSTRNAME = 42;
}  // namespace mp

// Controls of panel SI.
namespace si {
constexpr int CLOSE = 2;
constexpr int OK = 3;
constexpr int LIST = 4;
}  // namespace si

// Controls of panel ABOUT.
namespace about {
constexpr int CLOSE = 2;
constexpr int SOFT_VERSION = 3;
constexpr int DRVR_VERSION = 4;
constexpr int TEXTMSG_3 = 5;
}  // namespace about

// Menus and items of the menu bar MENU, depth first in display order.
namespace menu {
constexpr int FILE = 2;
constexpr int OPEN = 3;
constexpr int SAVE = 4;
constexpr int SEPARATOR = 5;
constexpr int EXIT = 6;
constexpr int INSTR = 7;
constexpr int SELECT = 8;
constexpr int MAIN = 9;
constexpr int EXE = 10;
constexpr int START = 11;
constexpr int STOP = 12;
constexpr int RESET = 13;
constexpr int SELFTEST = 14;
constexpr int SEPARATOR_2 = 15;
constexpr int ModeSTART = 16;
constexpr int SUBMENU = 17;
constexpr int SINGLE = 18;
constexpr int CYCLE = 19;
constexpr int ABOUT = 20;
constexpr int PANEL = 21;
constexpr int VERS = 22;
}  // namespace menu

// Control callbacks bound by the definition.
int mpExit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SI_ok(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SelList(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ClosePanelCallback(int panel, int control, int event, void *callbackData, int eventData1,
                       int eventData2);
int mpMeasMode(int panel, int control, int event, void *callbackData, int eventData1,
               int eventData2);
int mpRange(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int mpAutoZero(int panel, int control, int event, void *callbackData, int eventData1,
               int eventData2);
int mpAutoImp(int panel, int control, int event, void *callbackData, int eventData1,
              int eventData2);
int mpStart(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int mpSelftest(int panel, int control, int event, void *callbackData, int eventData1,
               int eventData2);
int mpReset(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Menu callbacks bound by the definition.
void mnuExit(int menuBar, int menuItem, void *callbackData, int panel);
void mnuSelectInstr(int menuBar, int menuItem, void *callbackData, int panel);
void mnuMainPanel(int menuBar, int menuItem, void *callbackData, int panel);
void mnuStart(int menuBar, int menuItem, void *callbackData, int panel);
void mnuStop(int menuBar, int menuItem, void *callbackData, int panel);
void mnuSingleStart(int menuBar, int menuItem, void *callbackData, int panel);
void mnuCycleStart(int menuBar, int menuItem, void *callbackData, int panel);
void mnuSelftest(int menuBar, int menuItem, void *callbackData, int panel);
void mnuReset(int menuBar, int menuItem, void *callbackData, int panel);
void mnuPanelhelp(int menuBar, int menuItem, void *callbackData, int panel);
void mnuAbout(int menuBar, int menuItem, void *callbackData, int panel);
void mnuFileOpen(int menuBar, int menuItem, void *callbackData, int panel);
void mnuSaveAs(int menuBar, int menuItem, void *callbackData, int panel);
