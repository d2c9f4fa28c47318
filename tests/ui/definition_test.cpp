// The panels as loaded from "dmm.uir", against the design: every control and menu item
// with its id, kind, texts (Windows-1251 bytes), items, value type, design value and callback.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/uir_def.h"

namespace {

using uir::Kind;
using uir::Type;

struct ControlRow {
  int panel;
  int id;
  const char *name;
  Kind kind;
  bool operable;
  Type type;
  const char *shown;     // what the control shows at load: text, button text, item, number
  const char *label;     // label placed apart, nullptr when none
  const char *callback;  // nullptr: none
};

// Every control of the three panels.
const ControlRow controls[] = {
    {MP, 2, "TRIGSRC", Kind::Ring, false, Type::UInt16, "Программа", nullptr, nullptr},
    {MP, 3, "SourceText", Kind::TextMsg, false, Type::Text, "Источник", nullptr, nullptr},
    {MP, 4, "APER", Kind::Ring, false, Type::UInt16, "1 ППС", nullptr, nullptr},
    {MP, 5, "APERTURE", Kind::TextMsg, false, Type::Text, "Апертура", nullptr, nullptr},
    {MP, 6, "RANGE", Kind::Ring, true, Type::Float64, "АВД", nullptr, "mpRange"},
    {MP, 7, "RESULT", Kind::Numeric, false, Type::Float64, "0.000000E+0", nullptr, nullptr},
    {MP, 8, "AUTOIMP", Kind::Switch, true, Type::UInt16, "Откл.", "Режим  АВИ", "mpAutoImp"},
    {MP, 9, "AUTOZERO", Kind::Ring, true, Type::UInt16, "Вкл.", "Режим  АПН", "mpAutoZero"},
    {MP, 10, "UNITS", Kind::String, false, Type::Text, "    U=", nullptr, nullptr},
    {MP, 11, "MODE", Kind::Ring, true, Type::UInt16, "U =", nullptr, "mpMeasMode"},
    {MP, 12, "kCountText_3", Kind::TextMsg, false, Type::Text, "запуска", nullptr, nullptr},
    {MP, 13, "kCountText_2", Kind::TextMsg, false, Type::Text, "запусков", nullptr, nullptr},
    {MP, 14, "TRIGCNT", Kind::Numeric, false, Type::UInt32, "1", nullptr, nullptr},
    {MP, 15, "MEASNUM", Kind::Numeric, false, Type::UInt16, "1", nullptr, nullptr},
    {MP, 16, "Close", Kind::Command, true, Type::Int32, "Выход", nullptr, "mpExit"},
    {MP, 17, "SELFTEST", Kind::Command, true, Type::Int32, "C" "амоконтроль", nullptr, "mpSelftest"},
    {MP, 18, "RESET", Kind::Command, true, Type::Int32, "C" "брос", nullptr, "mpReset"},
    {MP, 19, "LFR", Kind::Ring, false, Type::Int16, "50 Hz", "Частота  сети", nullptr},
    {MP, 20, "PICTURE_2", Kind::Picture, false, Type::None, "", nullptr, nullptr},
    {MP, 21, "START", Kind::Toggle, true, Type::Int32, "Запуск", nullptr, "mpStart"},
    {MP, 22, "DECORATION_9", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 23, "SAMPLE", Kind::TextMsg, false, Type::Text, "измерений", nullptr, nullptr},
    {MP, 24, "SAMPLECOUNT_2", Kind::TextMsg, false, Type::Text, "К-во", nullptr, nullptr},
    {MP, 25, "SAMPLECOUNT", Kind::TextMsg, false, Type::Text, "К-во", nullptr, nullptr},
    {MP, 26, "kRangText", Kind::TextMsg, false, Type::Text, "Диапазон", nullptr, nullptr},
    {MP, 27, "kFuncLabel", Kind::TextMsg, false, Type::Text, "Режим измерения", nullptr, nullptr},
    {MP, 28, "kResText", Kind::TextMsg, false, Type::Text, "Разрешение", nullptr, nullptr},
    {MP, 29, "DECORATION_10", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 30, "PICTURE", Kind::Picture, false, Type::None, "", nullptr, nullptr},
    {MP, 31, "LED", Kind::Led, false, Type::Int32, "Связь", "Связь", nullptr},
    {MP, 32, "I", Kind::Numeric, false, Type::UInt16, "0", "Интф.", nullptr},
    {MP, 33, "S", Kind::Numeric, false, Type::UInt16, "0", "Сл.", nullptr},
    {MP, 34, "K", Kind::Numeric, false, Type::UInt16, "0", "Кр.ЛА", nullptr},
    {MP, 35, "DECORATION_2", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 36, "DECORATION", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 37, "DECORATION_3", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 38, "DECORATION_5", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 39, "DECORATION_7", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 40, "DECORATION_6", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 41, "MDEC", Kind::Decoration, false, Type::None, "", nullptr, nullptr},
    {MP, 42, "INSTRNAME", Kind::TextMsg, false, Type::Text, "HP E1412A", nullptr, nullptr},
    {SI, 2, "CLOSE", Kind::Command, true, Type::Int32, "Закрыть", nullptr, "ClosePanelCallback"},
    {SI, 3, "OK", Kind::Command, true, Type::Int32, "Выбрать", nullptr, "SI_ok"},
    {SI, 4, "LIST", Kind::List, true, Type::Int32, "", "    Интф.  Кр.   Слот   ЛА   Тип", "SelList"},
    {ABOUT, 2, "CLOSE", Kind::Command, true, Type::Int32, "Закрыть", nullptr, "ClosePanelCallback"},
    {ABOUT, 3, "SOFT_VERSION", Kind::String, false, Type::Text, "", "Версия  панели", nullptr},
    {ABOUT, 4, "DRVR_VERSION", Kind::String, false, Type::Text, " ", "Версия  драйвера", nullptr},
    {ABOUT, 5, "TEXTMSG_3", Kind::TextMsg, false, Type::Text, "", nullptr, nullptr},
};

// The value type a control accepts, found by reading it with every type.
Type ReadableType(int panel, int id) {
  int32_t i32;
  uint32_t u32;
  int16_t i16;
  uint16_t u16;
  double f64;
  char text[512];
  const std::pair<Type, int> tries[] = {
      {Type::Int32, GetCtrlVal(panel, id, &i32)},   {Type::UInt32, GetCtrlVal(panel, id, &u32)},
      {Type::Int16, GetCtrlVal(panel, id, &i16)},   {Type::UInt16, GetCtrlVal(panel, id, &u16)},
      {Type::Float64, GetCtrlVal(panel, id, &f64)}, {Type::Text, GetCtrlVal(panel, id, text)}};
  Type found = Type::None;
  for (auto [type, result] : tries) {
    if (result == 0 || result == UIE_NO_SUCH_ITEM) {  // an empty list still has its type
      EXPECT_EQ(found, Type::None) << "control " << id << " reads as two types";
      found = type;
    } else {
      EXPECT_EQ(result, UIE_WRONG_TYPE) << "control " << id;
    }
  }
  return found;
}

TEST_F(Panels, EveryControlHasTheDesignedIdKindTextsTypeAndCallback) {
  for (const ControlRow &row : controls) {
    SCOPED_TRACE(row.name);
    const int panel = Handle(row.panel);
    tk::Control *c = tk::FindControl(panel, row.id);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->def->name, row.name);
    EXPECT_EQ(c->def->kind, row.kind);
    EXPECT_EQ(c->def->operable, row.operable);
    EXPECT_EQ(ReadableType(panel, row.id), row.type);
    if (row.kind != Kind::Led) {
      EXPECT_EQ(op::ShownText(panel, row.id), row.shown);
    }
    if (row.label) {
      ASSERT_NE(c->label, nullptr);
      EXPECT_EQ(tk::ToCp1251(c->label->text()), row.label);
    } else {
      EXPECT_EQ(c->label, nullptr);
    }
    EXPECT_EQ(reinterpret_cast<void *>(c->def->callback),
              row.callback ? cb::Address(row.callback) : nullptr);
    // Only operable controls take input; a combo box is the operable ring's drop-down.
    EXPECT_EQ(qobject_cast<QComboBox *>(c->widget) != nullptr, row.kind == Kind::Ring && row.operable);
  }
  // Ids run from 2 without gaps: nothing beyond the rows above.
  EXPECT_EQ(tk::FindControl(mp_, 43), nullptr);
  EXPECT_EQ(tk::FindControl(si_, 5), nullptr);
  EXPECT_EQ(tk::FindControl(about_, 6), nullptr);
}

struct RingRow {
  int id;
  std::vector<std::pair<const char *, double>> items;
};

const RingRow rings[] = {
    {mp::TRIGSRC, {{"Программа", 0}, {"Внешний", 1}, {"TTLTRG 0", 3}, {"TTLTRG 1", 4}, {"TTLTRG 2", 5},
                   {"TTLTRG 3", 6}, {"TTLTRG 4", 7}, {"TTLTRG 5", 8}, {"TTLTRG 6", 9}, {"TTLTRG 7", 10}}},
    {mp::APER, {{"1.0 mSec", 0}, {"3.3 mSec", 1}, {"16.7 mSec", 2}, {"167 mSec", 3}, {"1.67 Sec", 4},
                {"0.02 ППС", 5}, {"0.2 ППС", 6}, {"1 ППС", 7}, {"10 ППС", 8}, {"100 ППС", 9}}},
    {mp::RANGE, {{"АВД", 0}, {"100  мВ", 0.1}, {"1 В", 1}, {"10 В", 10}, {"100 В", 100}, {"400 В", 400}}},
    {mp::AUTOZERO, {{"Откл.", 0}, {"Вкл.", 1}}},
    {mp::MODE, {{"R4пр.", 2}, {"R2пр.", 3}, {"U =", 5}, {"I =", 7}}},
    {mp::LFR, {{"50 Hz", 50}, {"60  Hz", 60}}},
};

// Writes a ring's value with the control's own type; the shown text tells which item it is.
int SetRingValue(int panel, int id, double v) {
  switch (tk::FindControl(panel, id)->def->type) {
    case Type::UInt16: return SetCtrlVal(panel, id, static_cast<uint16_t>(v));
    case Type::Int16: return SetCtrlVal(panel, id, static_cast<int16_t>(v));
    default: return SetCtrlVal(panel, id, v);
  }
}

TEST_F(Panels, RingsCarryTheDesignedItemsInOrder) {
  for (const RingRow &ring : rings) {
    tk::Control *c = tk::FindControl(mp_, ring.id);
    SCOPED_TRACE(c->def->name);
    ASSERT_EQ(c->items.size(), ring.items.size());
    for (size_t i = 0; i < ring.items.size(); ++i) {
      EXPECT_EQ(c->items[i].text, ring.items[i].first);
      if (c->def->operable) {
        EXPECT_EQ(op::ShownListItem(mp_, ring.id, int(i)), ring.items[i].first);
      }
      ASSERT_EQ(SetRingValue(mp_, ring.id, ring.items[i].second), 0);
      EXPECT_EQ(op::ShownText(mp_, ring.id), ring.items[i].first);
    }
  }
  // No item of the trigger source carries 2.
  EXPECT_EQ(SetCtrlVal(mp_, mp::TRIGSRC, uint16_t(2)), UIE_NO_SUCH_ITEM);
}

TEST_F(Panels, DesignValuesReadRightAfterLoading) {
  uint16_t mode = 0, autozero = 0, autoimp = 9, measnum = 0, i = 9, k = 9, s = 9;
  double range = -1, result = -1;
  int32_t start = 9, led = 9;
  uint32_t trigcnt = 0;
  EXPECT_EQ(GetCtrlVal(mp_, mp::MODE, &mode), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::RANGE, &range), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::AUTOZERO, &autozero), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::AUTOIMP, &autoimp), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::START, &start), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::RESULT, &result), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::LED, &led), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::TRIGCNT, &trigcnt), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::MEASNUM, &measnum), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::I, &i), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::K, &k), 0);
  EXPECT_EQ(GetCtrlVal(mp_, mp::S, &s), 0);
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(range, 0.0);
  EXPECT_EQ(autozero, 1);
  EXPECT_EQ(autoimp, 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(result, 0.0);
  EXPECT_EQ(led, 0);
  EXPECT_EQ(trigcnt, 1u);
  EXPECT_EQ(measnum, 1);
  EXPECT_EQ(i + k + s, 0);
  EXPECT_TRUE(op::MenuItemChecked(bar_, menu::SINGLE));
  EXPECT_FALSE(op::MenuItemChecked(bar_, menu::CYCLE));
  char units[17], soft[65], drvr[65];
  EXPECT_EQ(GetCtrlVal(mp_, mp::UNITS, units), 0);
  EXPECT_EQ(GetCtrlVal(about_, about::SOFT_VERSION, soft), 0);
  EXPECT_EQ(GetCtrlVal(about_, about::DRVR_VERSION, drvr), 0);
  EXPECT_STREQ(units, "    U=");
  EXPECT_STREQ(soft, "");
  EXPECT_STREQ(drvr, " ");
  EXPECT_EQ(op::ListItemCount(si_, si::LIST), 0);
}

TEST_F(Panels, PanelsHaveTheirTitlesSizesPlacesAndHiddenControls) {
  struct Row {
    int panel;
    const char *title;
    int width, height, x, y;
  };
  const Row rows[] = {{MP, "Мультиметр   ВК-9", 536, 479, 11, 37},
                      {SI, "Выбор инструмента", 260, 270, 12, 112},
                      {ABOUT, "О программе...", 376, 153, 146, 46}};
  for (const Row &row : rows) {
    tk::Panel *p = tk::FindPanel(Handle(row.panel));
    SCOPED_TRACE(row.title);
    EXPECT_EQ(op::PanelTitle(p->handle), row.title);
    EXPECT_EQ(p->content->size(), QSize(row.width, row.height));
    EXPECT_EQ(p->window->geometry().topLeft(), QPoint(row.x, row.y));  // the inside, not the frame
    EXPECT_EQ(p->content->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_FALSE(op::PanelShown(p->handle));
  }
  DisplayPanel(mp_);
  for (int id = 2; id <= 42; ++id) {
    tk::Control *c = tk::FindControl(mp_, id);
    const bool hidden = id == mp::LFR || id == mp::kResText;
    EXPECT_EQ(c->widget->isVisible(), !hidden) << c->def->name;
    const QRect r = c->widget->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(c->def->x, c->def->y)) << c->def->name;
    EXPECT_EQ(r.height(), c->def->height) << c->def->name;
    // A text message grows to the right to show its whole text, as the designer's did.
    if (c->def->kind == uir::Kind::TextMsg) {
      EXPECT_GE(r.width(), c->def->width) << c->def->name;
    } else {
      EXPECT_EQ(r.width(), c->def->width) << c->def->name;
    }
  }
  EXPECT_FALSE(tk::FindControl(mp_, mp::LFR)->label->isVisible());
  // Decorations lie behind every other control, the larger behind the smaller
  // (children are kept in stacking order, bottom first).
  const QObjectList stack = tk::FindPanel(mp_)->content->children();
  int lastDecoration = -1, firstOther = int(stack.size()), lastArea = 1 << 30;
  for (int id = 2; id <= 42; ++id) {
    tk::Control *c = tk::FindControl(mp_, id);
    const int at = int(stack.indexOf(c->widget));
    if (c->def->kind == uir::Kind::Decoration)
      lastDecoration = std::max(lastDecoration, at);
    else
      firstOther = std::min(firstOther, at);
  }
  EXPECT_LT(lastDecoration, firstOther);
  for (QObject *o : stack) {
    for (int id = 2; id <= 42; ++id) {
      tk::Control *c = tk::FindControl(mp_, id);
      if (c->widget != o || c->def->kind != uir::Kind::Decoration) continue;
      EXPECT_LE(c->def->width * c->def->height, lastArea) << c->def->name;
      lastArea = c->def->width * c->def->height;
    }
  }
}

TEST(ResultFormat, ScientificWithSixDigitsAndTheShortestSignedExponent) {
  const std::pair<double, const char *> cases[] = {
      {0, "0.000000E+0"},          {1.25, "1.250000E+0"},     {9.9e37, "9.900000E+37"},
      {-0.001, "-1.000000E-3"},    {123456.5, "1.234565E+5"}, {1e-10, "1.000000E-10"},
      {-400, "-4.000000E+2"},      {1e100, "1.000000E+100"},
  };
  const uir::Control &result = uir::FindPanel(MP)->controls[mp::RESULT - 2];
  for (auto [value, shown] : cases) EXPECT_EQ(tk::FormatNumber(result, value).toStdString(), shown) << value;
}

struct MenuRow {
  int id;
  const char *name;
  uir::MenuKind kind;
  const char *text;      // as shown, access-key marks removed
  const char *callback;  // nullptr: none
  const char *shortcut;  // "" none
  int checked;           // -1 no check mark
};

const MenuRow menuRows[] = {
    {2, "FILE", uir::MenuKind::Menu, "Файл", nullptr, "", -1},
    {3, "OPEN", uir::MenuKind::Item, "Открыть", "mnuFileOpen", "Ctrl+O", -1},
    {4, "SAVE", uir::MenuKind::Item, "Сохранить как...", "mnuSaveAs", "Ctrl+S", -1},
    {5, "SEPARATOR", uir::MenuKind::Separator, "", nullptr, "", -1},
    {6, "EXIT", uir::MenuKind::Item, "Выход", "mnuExit", "", -1},
    {7, "INSTR", uir::MenuKind::Menu, "Инструмент", nullptr, "", -1},
    {8, "SELECT", uir::MenuKind::Item, "Выбор инструмента", "mnuSelectInstr", "", -1},
    {9, "MAIN", uir::MenuKind::Item, "Основная  панель", "mnuMainPanel", "", -1},
    {10, "EXE", uir::MenuKind::Menu, "Выполнить...", nullptr, "", -1},
    {11, "START", uir::MenuKind::Item, "Запуск ", "mnuStart", "", -1},
    {12, "STOP", uir::MenuKind::Item, "Останов ", "mnuStop", "", -1},
    {13, "RESET", uir::MenuKind::Item, "Сброс  ", "mnuReset", "", -1},
    {14, "SELFTEST", uir::MenuKind::Item, "Самоконтроль", "mnuSelftest", "", -1},
    {15, "SEPARATOR_2", uir::MenuKind::Separator, "", nullptr, "", -1},
    {16, "ModeSTART", uir::MenuKind::Item, "Режим запуска  измерения... ", nullptr, "", -1},
    {17, "SUBMENU", uir::MenuKind::Submenu, "", nullptr, "", -1},
    {18, "SINGLE", uir::MenuKind::Item, "Однократный", "mnuSingleStart", "", 1},
    {19, "CYCLE", uir::MenuKind::Item, "Циклический ", "mnuCycleStart", "", 0},
    {20, "ABOUT", uir::MenuKind::Menu, "Справка", nullptr, "", -1},
    {21, "PANEL", uir::MenuKind::Item, "О панели", "mnuPanelhelp", "", -1},
    {22, "VERS", uir::MenuKind::Item, "Версия", "mnuAbout", "", -1},
};

TEST_F(Panels, TheMenuBarHasEveryItemWithItsTextCallbackShortcutAndCheckMark) {
  ASSERT_EQ(uir::menuEntryCount, int(std::size(menuRows)));
  tk::MenuBar *mb = tk::FindMenuBar(bar_);
  for (size_t i = 0; i < std::size(menuRows); ++i) {
    const MenuRow &row = menuRows[i];
    const uir::MenuEntry &e = uir::menuBar[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(e.id, row.id);
    EXPECT_STREQ(e.name, row.name);
    EXPECT_EQ(e.kind, row.kind);
    EXPECT_EQ(reinterpret_cast<void *>(e.callback), row.callback ? cb::Address(row.callback) : nullptr);
    if (row.kind == uir::MenuKind::Submenu) {
      EXPECT_EQ(mb->menus.at(row.id)->menuAction(), mb->actions.at(menu::ModeSTART));
      continue;
    }
    QAction *a = mb->actions.at(row.id);
    EXPECT_EQ(tk::ToCp1251(a->text()), row.text);
    EXPECT_EQ(a->shortcut().toString().toStdString(), row.shortcut);
    EXPECT_EQ(a->isChecked(), row.checked == 1);
    if (row.callback) {
      cb::Clear();
      op::ChooseMenuItem(bar_, row.id);
      ASSERT_EQ(cb::Calls().size(), 1u);
      EXPECT_EQ(cb::Calls()[0].name, row.callback);
      EXPECT_EQ(cb::Calls()[0].panelOrBar, bar_);
      EXPECT_EQ(cb::Calls()[0].controlOrItem, row.id);
      EXPECT_EQ(cb::Calls()[0].panel, mp_);
    }
  }
  // Choosing an item leaves its check mark to the program.
  EXPECT_TRUE(op::MenuItemChecked(bar_, menu::SINGLE));
  EXPECT_FALSE(op::MenuItemChecked(bar_, menu::CYCLE));
}

}  // namespace
