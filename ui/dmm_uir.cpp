// The UI definition "dmm.uir": panels MP, SI, ABOUT and the menu bar MENU as const tables.
// Compiled as Windows-1251, so every text below is the exact bytes the program shows.
#include "ui/dmm_uir.h"
#include "ui/uir_def.h"

// A callback the program does not (yet) define binds as none instead of failing the link,
// so that every part can be built and tested on its own.
#define DMM_CTRL_CB(name) \
  int name(int, int, int, void *, int, int) __attribute__((weak));
#define DMM_MENU_CB(name) void name(int, int, void *, int) __attribute__((weak));
DMM_CTRL_CB(mpExit)
DMM_CTRL_CB(SI_ok)
DMM_CTRL_CB(SelList)
DMM_CTRL_CB(ClosePanelCallback)
DMM_CTRL_CB(mpMeasMode)
DMM_CTRL_CB(mpRange)
DMM_CTRL_CB(mpAutoZero)
DMM_CTRL_CB(mpAutoImp)
DMM_CTRL_CB(mpStart)
DMM_CTRL_CB(mpSelftest)
DMM_CTRL_CB(mpReset)
DMM_MENU_CB(mnuExit)
DMM_MENU_CB(mnuSelectInstr)
DMM_MENU_CB(mnuMainPanel)
DMM_MENU_CB(mnuStart)
DMM_MENU_CB(mnuStop)
DMM_MENU_CB(mnuSingleStart)
DMM_MENU_CB(mnuCycleStart)
DMM_MENU_CB(mnuSelftest)
DMM_MENU_CB(mnuReset)
DMM_MENU_CB(mnuPanelhelp)
DMM_MENU_CB(mnuAbout)
DMM_MENU_CB(mnuFileOpen)
DMM_MENU_CB(mnuSaveAs)

namespace uir {
namespace {

const Item trigsrcItems[] = {{"Программа", 0}, {"Внешний", 1},   {"TTLTRG 0", 3}, {"TTLTRG 1", 4},
                             {"TTLTRG 2", 5},  {"TTLTRG 3", 6}, {"TTLTRG 4", 7}, {"TTLTRG 5", 8},
                             {"TTLTRG 6", 9},  {"TTLTRG 7", 10}};
const Item aperItems[] = {{"1.0 mSec", 0}, {"3.3 mSec", 1}, {"16.7 mSec", 2}, {"167 mSec", 3},
                          {"1.67 Sec", 4}, {"0.02 ППС", 5}, {"0.2 ППС", 6},   {"1 ППС", 7},
                          {"10 ППС", 8},   {"100 ППС", 9}};
const Item rangeItems[] = {{"АВД", 0},   {"100  мВ", 0.1}, {"1 В", 1},
                           {"10 В", 10}, {"100 В", 100},   {"400 В", 400}};
const Item autozeroItems[] = {{"Откл.", 0}, {"Вкл.", 1}};
// "R" and "U" and "I" are Latin letters.
const Item modeItems[] = {{"R4пр.", 2}, {"R2пр.", 3}, {"U =", 5}, {"I =", 7}};
const Item lfrItems[] = {{"50 Hz", 50}, {"60  Hz", 60}};

#define ITEMS(table) .items = table, .itemCount = sizeof(table) / sizeof(table[0])

const Control mpControls[] = {
    {.id = 2, .name = "TRIGSRC", .kind = Kind::Ring, .type = Type::UInt16, ITEMS(trigsrcItems),
     .designItem = 0, .x = 318, .y = 397, .width = 89, .height = 21,
     .captions = {mp::SourceText, mp::kCountText_3}},
    {.id = 3, .name = "SourceText", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "Источник", .maxLength = 255, .x = 258, .y = 393, .width = 51, .height = 15},
    {.id = 4, .name = "APER", .kind = Kind::Ring, .type = Type::UInt16, ITEMS(aperItems),
     .designItem = 7, .x = 317, .y = 427, .width = 89, .height = 21, .captions = {mp::APERTURE}},
    {.id = 5, .name = "APERTURE", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "Апертура", .maxLength = 255, .x = 257, .y = 429, .width = 50, .height = 15},
    {.id = 6, .name = "RANGE", .kind = Kind::Ring, .operable = true, .type = Type::Float64,
     ITEMS(rangeItems), .designItem = 0, .callback = mpRange, .x = 137, .y = 369, .width = 80,
     .height = 19, .captions = {mp::kRangText}},
    {.id = 7, .name = "RESULT", .kind = Kind::Numeric, .type = Type::Float64, .designValue = 0,
     .limited = false, .format = Format::Scientific, .x = 32, .y = 147, .width = 200, .height = 35,
     .fontSize = 24},
    {.id = 8, .name = "AUTOIMP", .kind = Kind::Switch, .operable = true, .label = "Режим  АВИ",
     .labelX = 29, .labelY = 427, .offText = "Откл.", .onText = "Вкл.", .offX = 135, .offY = 428,
     .onX = 201, .onY = 428, .type = Type::UInt16, .designValue = 0, .callback = mpAutoImp,
     .x = 169, .y = 429, .width = 30, .height = 12},
    {.id = 9, .name = "AUTOZERO", .kind = Kind::Ring, .operable = true, .label = "Режим  АПН",
     .labelX = 28, .labelY = 398, .type = Type::UInt16, ITEMS(autozeroItems), .designItem = 1,
     .callback = mpAutoZero, .x = 137, .y = 397, .width = 80, .height = 19},
    {.id = 10, .name = "UNITS", .kind = Kind::String, .type = Type::Text, .designText = "    U=",
     .maxLength = 16, .x = 232, .y = 147, .width = 170, .height = 35, .fontSize = 24},
    {.id = 11, .name = "MODE", .kind = Kind::Ring, .operable = true, .type = Type::UInt16,
     ITEMS(modeItems), .designItem = 2, .callback = mpMeasMode, .x = 137, .y = 340, .width = 80,
     .height = 19, .captions = {mp::kFuncLabel}},
    {.id = 12, .name = "kCountText_3", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "запуска", .maxLength = 255, .x = 260, .y = 407, .width = 44, .height = 15},
    {.id = 13, .name = "kCountText_2", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "запусков", .maxLength = 255, .x = 257, .y = 374, .width = 50, .height = 15},
    {.id = 14, .name = "TRIGCNT", .kind = Kind::Numeric, .type = Type::UInt32, .designValue = 1,
     .limited = true, .minimum = 1, .maximum = 50000, .x = 327, .y = 366, .width = 80, .height = 21,
     .captions = {mp::SAMPLECOUNT_2, mp::kCountText_2}},
    {.id = 15, .name = "MEASNUM", .kind = Kind::Numeric, .type = Type::UInt16, .designValue = 1,
     .limited = true, .minimum = 1, .maximum = 511, .x = 327, .y = 338, .width = 80, .height = 21,
     .captions = {mp::SAMPLECOUNT, mp::SAMPLE}},
    {.id = 16, .name = "Close", .kind = Kind::Command, .operable = true, .label = "Выход",
     .type = Type::Int32, .callback = mpExit, .shortcut = "Ctrl+W", .x = 441, .y = 440,
     .width = 84, .height = 21},
    // Latin C, then Cyrillic letters.
    {.id = 17, .name = "SELFTEST", .kind = Kind::Command, .operable = true,
     .label = "C" "амоконтроль", .type = Type::Int32, .callback = mpSelftest, .x = 441, .y = 217,
     .width = 84, .height = 21},
    // The definition gives Ctrl+Shift+R to both SELFTEST and RESET; it presses RESET.
    {.id = 18, .name = "RESET", .kind = Kind::Command, .operable = true, .label = "C" "брос",
     .type = Type::Int32, .callback = mpReset, .shortcut = "Ctrl+Shift+R", .x = 441, .y = 267,
     .width = 84, .height = 21},
    {.id = 19, .name = "LFR", .kind = Kind::Ring, .hidden = true, .label = "Частота  сети",
     .labelX = 28, .labelY = 450, .type = Type::Int16, ITEMS(lfrItems), .designItem = 0,
     .x = 115, .y = 448, .width = 119, .height = 21},
    {.id = 20, .name = "PICTURE_2", .kind = Kind::Picture, .x = 17, .y = 25, .width = 57,
     .height = 47},
    {.id = 21, .name = "START", .kind = Kind::Toggle, .operable = true, .offText = "Запуск",
     .onText = "измерение", .type = Type::Int32, .designValue = 0, .callback = mpStart, .x = 442,
     .y = 380, .width = 84, .height = 21, .onColor = 0xFFFFCC},
    {.id = 22, .name = "DECORATION_9", .kind = Kind::Decoration, .x = 243, .y = 323, .width = 173,
     .height = 153},
    {.id = 23, .name = "SAMPLE", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "измерений", .maxLength = 255, .x = 254, .y = 345, .width = 59, .height = 15},
    {.id = 24, .name = "SAMPLECOUNT_2", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "К-во", .maxLength = 255, .x = 265, .y = 362, .width = 25, .height = 15},
    {.id = 25, .name = "SAMPLECOUNT", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "К-во", .maxLength = 255, .x = 265, .y = 332, .width = 25, .height = 15},
    {.id = 26, .name = "kRangText", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "Диапазон", .maxLength = 255, .x = 27, .y = 371, .width = 54, .height = 15},
    {.id = 27, .name = "kFuncLabel", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "Режим измерения", .maxLength = 255, .x = 27, .y = 342, .width = 97,
     .height = 15},
    {.id = 28, .name = "kResText", .kind = Kind::TextMsg, .hidden = true, .type = Type::Text,
     .designText = "Разрешение", .maxLength = 255, .x = 38, .y = 453, .width = 66, .height = 15},
    {.id = 29, .name = "DECORATION_10", .kind = Kind::Decoration, .x = 15, .y = 323, .width = 225,
     .height = 153},
    {.id = 30, .name = "PICTURE", .kind = Kind::Picture, .x = 436, .y = 24, .width = 91,
     .height = 47},
    {.id = 31, .name = "LED", .kind = Kind::Led, .label = "Связь", .labelX = 456, .labelY = 94,
     .type = Type::Int32, .designValue = 0, .x = 497, .y = 96, .width = 14, .height = 14,
     .onColor = 0x00FF00, .offColor = 0x606060},
    {.id = 32, .name = "I", .kind = Kind::Numeric, .label = "Интф.", .labelX = 436, .labelY = 110,
     .type = Type::UInt16, .designValue = 0, .limited = true, .minimum = 0, .maximum = 65535,
     .x = 437, .y = 127, .width = 27, .height = 15, .fontSize = 8, .labelFontSize = 10,
     .backColor = 0xFFFFFF},
    {.id = 33, .name = "S", .kind = Kind::Numeric, .label = "Сл.", .labelX = 504, .labelY = 110,
     .type = Type::UInt16, .designValue = 0, .limited = true, .minimum = 0, .maximum = 65535,
     .x = 499, .y = 127, .width = 27, .height = 15, .fontSize = 8, .labelFontSize = 10,
     .backColor = 0xFFFFFF},
    {.id = 34, .name = "K", .kind = Kind::Numeric, .label = "Кр.ЛА", .labelX = 468, .labelY = 110,
     .type = Type::UInt16, .designValue = 0, .limited = true, .minimum = 0, .maximum = 65535,
     .x = 469, .y = 127, .width = 27, .height = 15, .fontSize = 8, .labelFontSize = 10,
     .backColor = 0xFFFFFF},
    {.id = 35, .name = "DECORATION_2", .kind = Kind::Decoration, .x = 432, .y = 20, .width = 99,
     .height = 55},
    {.id = 36, .name = "DECORATION", .kind = Kind::Decoration, .x = 0, .y = 13, .width = 550,
     .height = 65, .backColor = 0x006699},
    {.id = 37, .name = "DECORATION_3", .kind = Kind::Decoration, .x = 433, .y = 84, .width = 96,
     .height = 68},
    {.id = 38, .name = "DECORATION_5", .kind = Kind::Decoration, .x = 428, .y = 78, .width = 110,
     .height = 405},
    {.id = 39, .name = "DECORATION_7", .kind = Kind::Decoration, .x = 441, .y = 379, .width = 86,
     .height = 23},
    {.id = 40, .name = "DECORATION_6", .kind = Kind::Decoration, .x = 15, .y = 84, .width = 400,
     .height = 236},
    {.id = 41, .name = "MDEC", .kind = Kind::Decoration, .x = 0, .y = 82, .width = 428,
     .height = 400},
    {.id = 42, .name = "INSTRNAME", .kind = Kind::TextMsg, .type = Type::Text,
     .designText = "HP E1412A", .maxLength = 255, .x = 100, .y = 35, .width = 130, .height = 22,
     .fontSize = 20, .courier = true, .textColor = 0xFFFFFF},
};

const Control siControls[] = {
    {.id = 2, .name = "CLOSE", .kind = Kind::Command, .operable = true, .label = "Закрыть",
     .type = Type::Int32, .callback = ClosePanelCallback, .x = 158, .y = 233, .width = 75,
     .height = 25},
    {.id = 3, .name = "OK", .kind = Kind::Command, .operable = true, .label = "Выбрать",
     .type = Type::Int32, .callback = SI_ok, .x = 69, .y = 233, .width = 75, .height = 25},
    {.id = 4, .name = "LIST", .kind = Kind::List, .operable = true,
     .label = "    Интф.  Кр.   Слот   ЛА   Тип", .labelX = 22, .labelY = 11, .type = Type::Int32,
     .callback = SelList, .x = 10, .y = 32, .width = 232, .height = 186},
};

const Control aboutControls[] = {
    {.id = 2, .name = "CLOSE", .kind = Kind::Command, .operable = true, .label = "__Закрыть",
     .type = Type::Int32, .callback = ClosePanelCallback, .x = 288, .y = 111, .width = 75,
     .height = 25},
    {.id = 3, .name = "SOFT_VERSION", .kind = Kind::String, .label = "Версия  панели", .labelX = 55,
     .labelY = 26, .type = Type::Text, .designText = "", .maxLength = 64, .x = 210, .y = 23,
     .width = 87, .height = 19},
    {.id = 4, .name = "DRVR_VERSION", .kind = Kind::String, .label = "Версия  драйвера",
     .labelX = 55, .labelY = 64, .type = Type::Text, .designText = " ", .maxLength = 64, .x = 210,
     .y = 62, .width = 87, .height = 19},
    {.id = 5, .name = "TEXTMSG_3", .kind = Kind::TextMsg, .type = Type::Text, .designText = "",
     .maxLength = 255, .x = 200, .y = 45, .width = 7, .height = 8, .fontSize = 5},
};

#define CONTROLS(table) table, sizeof(table) / sizeof(table[0])

}  // namespace

const Panel panels[] = {
    {MP, "MP", "Мультиметр   ВК-9", 536, 479, 11, 37, 0xC0C0C0, CONTROLS(mpControls), true, mp::Close, 0},
    {SI, "SI", "Выбор инструмента", 260, 270, 12, 112, 0xC0C0C0, CONTROLS(siControls), false,
     si::CLOSE, si::OK},
    {ABOUT, "ABOUT", "О программе...", 376, 153, 146, 46, 0xC0C0C0, CONTROLS(aboutControls),
     false, about::CLOSE, 0},
};
const int panelCount = sizeof(panels) / sizeof(panels[0]);

const MenuEntry menuBar[] = {
    {menu::FILE, "FILE", MenuKind::Menu, 0, "Файл", nullptr, nullptr, -1},
    {menu::OPEN, "OPEN", MenuKind::Item, menu::FILE, "Открыть", mnuFileOpen, "Ctrl+O", -1},
    {menu::SAVE, "SAVE", MenuKind::Item, menu::FILE, "Сохранить как...", mnuSaveAs, "Ctrl+S", -1},
    {menu::SEPARATOR, "SEPARATOR", MenuKind::Separator, menu::FILE, nullptr, nullptr, nullptr, -1},
    {menu::EXIT, "EXIT", MenuKind::Item, menu::FILE, "Выход", mnuExit, nullptr, -1},
    {menu::INSTR, "INSTR", MenuKind::Menu, 0, "Инструмент", nullptr, nullptr, -1},
    {menu::SELECT, "SELECT", MenuKind::Item, menu::INSTR, "Выбор инструмента", mnuSelectInstr,
     nullptr, -1},
    {menu::MAIN, "MAIN", MenuKind::Item, menu::INSTR, "Основная  панель", mnuMainPanel, nullptr, -1},
    {menu::EXE, "EXE", MenuKind::Menu, 0, "Выполнить...", nullptr, nullptr, -1},
    {menu::START, "START", MenuKind::Item, menu::EXE, "Запуск ", mnuStart, nullptr, -1},
    {menu::STOP, "STOP", MenuKind::Item, menu::EXE, "Останов ", mnuStop, nullptr, -1},
    {menu::RESET, "RESET", MenuKind::Item, menu::EXE, "Сброс  ", mnuReset, nullptr, -1},
    {menu::SELFTEST, "SELFTEST", MenuKind::Item, menu::EXE, "Самоконтроль", mnuSelftest, nullptr,
     -1},
    {menu::SEPARATOR_2, "SEPARATOR_2", MenuKind::Separator, menu::EXE, nullptr, nullptr, nullptr,
     -1},
    {menu::ModeSTART, "ModeSTART", MenuKind::Item, menu::EXE, "Режим запуска  измерения... ",
     nullptr, nullptr, -1},
    {menu::SUBMENU, "SUBMENU", MenuKind::Submenu, menu::ModeSTART, nullptr, nullptr, nullptr, -1},
    {menu::SINGLE, "SINGLE", MenuKind::Item, menu::SUBMENU, "Однократный", mnuSingleStart, nullptr,
     1},
    {menu::CYCLE, "CYCLE", MenuKind::Item, menu::SUBMENU, "Циклический ", mnuCycleStart, nullptr,
     0},
    {menu::ABOUT, "ABOUT", MenuKind::Menu, 0, "Справка", nullptr, nullptr, -1},
    {menu::PANEL, "PANEL", MenuKind::Item, menu::ABOUT, "О панели", mnuPanelhelp, nullptr, -1},
    {menu::VERS, "VERS", MenuKind::Item, menu::ABOUT, "Версия", mnuAbout, nullptr, -1},
};
const int menuEntryCount = sizeof(menuBar) / sizeof(menuBar[0]);

const char *const fileName = "dmm.uir";

const Panel *FindPanel(int resourceId) {
  for (int i = 0; i < panelCount; ++i)
    if (panels[i].resourceId == resourceId) return &panels[i];
  return nullptr;
}

}  // namespace uir
