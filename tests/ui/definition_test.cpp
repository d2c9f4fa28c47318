// The panels as loaded from "dmm.uir", held to what the definition must make sense as, not
// to a copy of it: every operable control reaches its callback with the events of its
// kind and nothing else has one, controls lie inside their panel and apart, Tab walks the
// operable controls and nothing else, keys and buttons are the panel's own, and what loads
// is what the definition says.
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/uir_def.h"

namespace {

using uir::Kind;
using uir::Type;

// An operator action on a control, and the event it must reach the control's callback with.
struct Action {
  const char *what;
  void (*act)(int panel, int control);
  int event;
};

void PickAnotherItem(int panel, int control) {
  const tk::Control *c = tk::FindControl(panel, control);
  op::PickRingItem(panel, control, (c->shown + 1) % int(c->items.size()));
}

// What the operator can do to each kind of control; a kind missing here takes no action.
const std::map<Kind, std::vector<Action>> kActions = {
    {Kind::Command, {{"click", [](int p, int c) { op::Click(p, c); }, EVENT_COMMIT}}},
    {Kind::Toggle, {{"toggle", [](int p, int c) { op::Toggle(p, c); }, EVENT_VAL_CHANGED}}},
    {Kind::Switch, {{"flip", [](int p, int c) { op::Toggle(p, c); }, EVENT_VAL_CHANGED}}},
    {Kind::Ring, {{"pick another item", PickAnotherItem, EVENT_VAL_CHANGED}}},
    {Kind::List,
     {{"check a line", [](int p, int c) { op::SetListCheck(p, c, 1, true); }, EVENT_VAL_CHANGED},
      {"double-click a line", [](int p, int c) { op::DoubleClickListItem(p, c, 0); }, EVENT_LEFT_DOUBLE_CLICK},
      {"press Enter", [](int p, int c) { op::PressEnterInList(p, c); }, EVENT_COMMIT}}},
};

std::span<const uir::Panel> Definitions() { return {uir::panels, size_t(uir::panelCount)}; }

TEST_F(Panels, EveryOperableControlReachesItsCallbackWithTheEventsOfItsKindAndNoOtherHasOne) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    for (int i = 0; i < def.controlCount; ++i) {
      const uir::Control &d = def.controls[i];
      SCOPED_TRACE(d.name);
      if (!d.operable) {
        EXPECT_EQ(d.callback, nullptr) << "a callback no operator action can run";
        continue;
      }
      // A callback the program does not define binds as none.
      ASSERT_NE(d.callback, nullptr) << "operable without a callback";
      const auto actions = kActions.find(d.kind);
      ASSERT_NE(actions, kActions.end()) << "operable, but its kind takes no operator action";
      if (d.kind == Kind::List)
        for (const char *line : {"first", "second"}) InsertListItem(h, d.id, -1, line, int32_t(0));
      for (const Action &a : actions->second) {
        cb::Clear();
        a.act(h, d.id);
        ASSERT_EQ(cb::Calls().size(), 1u) << a.what;
        const cb::Call &call = cb::Calls()[0];
        EXPECT_EQ(cb::Address(call.name), reinterpret_cast<void *>(d.callback)) << a.what;
        EXPECT_EQ(call.panelOrBar, h) << a.what;
        EXPECT_EQ(call.controlOrItem, d.id) << a.what;
        EXPECT_EQ(call.event, a.event) << a.what;
      }
    }
  }
}

TEST_F(Panels, EveryMenuItemReachesItsCallbackOrOpensItsSubmenu) {
  tk::MenuBar *mb = tk::FindMenuBar(bar_);
  for (int i = 0; i < uir::menuEntryCount; ++i) {
    const uir::MenuEntry &e = uir::menuBar[i];
    SCOPED_TRACE(e.name);
    const bool opensSubmenu = i + 1 < uir::menuEntryCount && uir::menuBar[i + 1].kind == uir::MenuKind::Submenu &&
                              uir::menuBar[i + 1].parent == e.id;
    if (e.kind != uir::MenuKind::Item || opensSubmenu) {
      EXPECT_EQ(e.callback, nullptr) << "a callback no choice can run";
      if (opensSubmenu) {
        EXPECT_EQ(mb->menus.at(uir::menuBar[i + 1].id)->menuAction(), mb->actions.at(e.id));
      }
      continue;
    }
    ASSERT_NE(e.callback, nullptr) << "an item that does nothing";
    const bool checkedBefore = op::MenuItemChecked(bar_, e.id);
    cb::Clear();
    op::ChooseMenuItem(bar_, e.id);
    ASSERT_EQ(cb::Calls().size(), 1u);
    const cb::Call &call = cb::Calls()[0];
    EXPECT_EQ(cb::Address(call.name), reinterpret_cast<void *>(e.callback));
    EXPECT_EQ(call.panelOrBar, bar_);
    EXPECT_EQ(call.controlOrItem, e.id);
    EXPECT_EQ(call.panel, mp_);
    // Check marks are the program's to set.
    EXPECT_EQ(op::MenuItemChecked(bar_, e.id), checkedBefore);
  }
}

// The widgets a control shows: itself, its label placed apart and a switch's texts.
std::vector<QWidget *> PartsOf(const tk::Control &c) {
  std::vector<QWidget *> parts{c.widget};
  for (QLabel *l : {c.label, c.offLabel, c.onLabel})
    if (l) parts.push_back(l);
  return parts;
}

// Where a part shows on its panel: a text where its letters are (the two lines of a
// caption may share their leading), anything else all of it.
QRect Spot(const QWidget *part) {
  const auto *l = qobject_cast<const QLabel *>(part);
  if (!l || l->text().isEmpty()) return part->geometry();
  const QFontMetrics m(l->font());
  const QRect box = l->contentsRect();
  const int baseline = box.top() + (box.height() - m.height()) / 2 + m.ascent();
  return m.tightBoundingRect(l->text()).translated(l->pos() + QPoint(box.left(), baseline));
}

// A decoration frames or fills the room of others and may run past the panel's edge, where
// it is cut off; everything else the operator sees stands wholly inside the panel, on a
// spot of its own. Hidden controls never show.
TEST_F(Panels, EveryShownControlLiesInsideItsPanelOnASpotOfItsOwn) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    DisplayPanel(h);
    tk::Panel *p = tk::FindPanel(h);
    const QRect inside(QPoint(0, 0), p->content->size());
    std::vector<std::pair<QRect, std::string>> spots;
    for (const tk::Control &c : p->controls) {
      if (c.def->hidden) continue;
      if (c.def->kind == Kind::Decoration) {
        EXPECT_TRUE(inside.contains(c.widget->geometry().topLeft())) << c.def->name << " starts outside the panel";
        continue;
      }
      for (QWidget *part : PartsOf(c)) {
        const std::string name = part == c.widget ? c.def->name : std::string(c.def->name) + "'s text";
        EXPECT_TRUE(inside.contains(part->geometry())) << name << " reaches outside the panel";
        for (const auto &[spot, other] : spots)
          EXPECT_FALSE(spot.intersects(Spot(part))) << name << " lies over " << other;
        spots.emplace_back(Spot(part), name);
      }
    }
    HidePanel(h);
  }
}

// The id of the control whose widget w is, 0 for none.
int ControlOf(const tk::Panel &p, const QWidget *w) {
  for (const tk::Control &c : p.controls)
    if (c.widget == w) return c.def->id;
  return 0;
}

TEST_F(Panels, TabWalksEveryShownOperableControlInTheDefinitionsOrderAndNothingElse) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    DisplayPanel(h);
    const tk::Panel &p = *tk::FindPanel(h);
    std::vector<int> expected;
    for (int i = 0; i < def.controlCount; ++i)
      if (def.controls[i].operable && !def.controls[i].hidden) expected.push_back(def.controls[i].id);
    ASSERT_FALSE(expected.empty());
    // Round the focus chain from the first of them: every widget Tab stops at.
    QWidget *first = tk::FindControl(h, expected.front())->widget;
    std::vector<int> walked;
    QWidget *w = first;
    do {
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) walked.push_back(ControlOf(p, w));
      w = w->nextInFocusChain();
    } while (w != first);
    EXPECT_EQ(walked, expected) << "0 stands for a widget that is no control";
    HidePanel(h);
  }
}

// A key as a control's text gives it: "__" marks its access key.
std::string AccessKey(const char *text) {
  const std::string t = text ? text : "";
  const size_t mark = t.find("__");
  return mark == std::string::npos || mark + 2 >= t.size() ? "" : "Alt+" + t.substr(mark + 2, 1);
}

TEST_F(Panels, KeysAndButtonsBelongToTheirPanel) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    std::map<std::string, std::string> keys;  // the key sequence, read back by Qt, and whose it is
    const auto take = [&keys](const std::string &key, const char *whose) {
      if (key.empty()) return;
      const std::string read = QKeySequence(tk::FromCp1251(key)).toString().toStdString();
      EXPECT_FALSE(read.empty()) << whose << ": " << key << " is no key";
      const auto [at, fresh] = keys.emplace(read, whose);
      EXPECT_TRUE(fresh) << whose << " and " << at->second << " share " << read;
    };
    for (int i = 0; i < def.controlCount; ++i) {
      take(def.controls[i].shortcut ? def.controls[i].shortcut : "", def.controls[i].name);
      take(AccessKey(def.controls[i].label), def.controls[i].name);
    }
    if (def.hasMenuBar)
      for (int i = 0; i < uir::menuEntryCount; ++i)
        take(uir::menuBar[i].shortcut ? uir::menuBar[i].shortcut : "", uir::menuBar[i].name);
    // The button the close box presses and the default button are shown command buttons of the panel.
    std::vector<int> buttons{def.closeControl};
    if (def.defaultControl != 0) buttons.push_back(def.defaultControl);
    for (int id : buttons) {
      const tk::Control *c = tk::FindControl(h, id);
      ASSERT_NE(c, nullptr) << id;
      EXPECT_EQ(c->def->kind, Kind::Command) << c->def->name;
      EXPECT_TRUE(c->def->operable && !c->def->hidden) << c->def->name;
    }
    EXPECT_NE(def.defaultControl, def.closeControl) << "Return would close the dialog";
  }
}

// What a control shows right after loading, by its kind.
std::string DesignShown(const uir::Control &d) {
  switch (d.kind) {
    case Kind::Numeric: return tk::ToCp1251(tk::FormatNumber(d, d.designValue));
    case Kind::String:
    case Kind::TextMsg: return d.designText;
    case Kind::Ring: return d.items[d.designItem].text;
    case Kind::Switch:
    case Kind::Toggle: return d.designValue != 0 ? d.onText : d.offText;
    case Kind::Command: {
      std::string shown = d.label;
      if (const size_t mark = shown.find("__"); mark != std::string::npos) shown.erase(mark, 2);
      return shown;
    }
    default: return "";
  }
}

// The types a control's value reads as; a list without lines still has its type.
std::vector<Type> ReadableTypes(int panel, int id, double *number, std::string *text) {
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  double f64 = 0;
  char chars[512] = "";
  std::vector<Type> types;
  const auto read = [&](Type type, auto *value) {
    const int result = GetCtrlVal(panel, id, value);
    EXPECT_TRUE(result == 0 || result == UIE_NO_SUCH_ITEM || result == UIE_WRONG_TYPE) << result;
    if (result != 0 && result != UIE_NO_SUCH_ITEM) return;
    types.push_back(type);
    *number = double(*value);
  };
  read(Type::Int32, &i32);
  read(Type::UInt32, &u32);
  read(Type::Int16, &i16);
  read(Type::UInt16, &u16);
  read(Type::Float64, &f64);
  const int result = GetCtrlVal(panel, id, chars);
  EXPECT_TRUE(result == 0 || result == UIE_WRONG_TYPE) << result;
  if (result == 0) {
    types.push_back(Type::Text);
    *text = chars;
  }
  return types;
}

TEST_F(Panels, ControlsLoadWithTheirDefinitionsTypeValueTextsAndPlace) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    tk::Panel *p = tk::FindPanel(h);
    EXPECT_EQ(op::PanelTitle(h), def.title);
    EXPECT_EQ(p->content->size(), QSize(def.width, def.height));
    EXPECT_EQ(p->window->geometry().topLeft(), QPoint(def.screenX, def.screenY));  // the inside, not the frame
    EXPECT_EQ(p->content->palette().color(QPalette::Window), QColor(QRgb(0xFF000000u | def.background)));
    EXPECT_FALSE(op::PanelShown(h));
    DisplayPanel(h);
    ASSERT_EQ(int(p->controls.size()), def.controlCount);
    for (int i = 0; i < def.controlCount; ++i) {
      const uir::Control &d = def.controls[i];
      SCOPED_TRACE(d.name);
      ASSERT_EQ(d.id, i + 2) << "ids run from 2 in the table's order";
      const tk::Control *c = tk::FindControl(h, d.id);
      ASSERT_NE(c, nullptr);
      double number = -1;
      std::string text;
      const std::vector<Type> types = ReadableTypes(h, d.id, &number, &text);
      EXPECT_EQ(types, d.type == Type::None ? std::vector<Type>{} : std::vector<Type>{d.type});
      if (d.type == Type::Text) {
        EXPECT_EQ(text, d.designText);
      } else if (d.itemCount > 0) {
        EXPECT_EQ(number, d.items[d.designItem].value);
      } else if (d.type != Type::None && d.kind != Kind::List) {
        EXPECT_EQ(number, d.designValue);
      }
      if (d.kind != Kind::Led) {
        EXPECT_EQ(op::ShownText(h, d.id), DesignShown(d));
      }
      if (d.kind == Kind::List) {
        EXPECT_EQ(op::ListItemCount(h, d.id), d.itemCount);
      }
      const bool placedApart = d.label && d.labelX != uir::NOT_PLACED;
      ASSERT_EQ(c->label != nullptr, placedApart);
      if (placedApart) {
        EXPECT_EQ(tk::ToCp1251(c->label->text()), d.label);
        EXPECT_EQ(c->label->pos(), QPoint(d.labelX, d.labelY));
      }
      for (QWidget *part : PartsOf(*c)) EXPECT_EQ(part->isVisible(), !d.hidden);
      const QRect r = c->widget->geometry();
      EXPECT_EQ(r.topLeft(), QPoint(d.x, d.y));
      EXPECT_EQ(r.height(), d.height);
      // A text message grows to the right to show its whole text, as the designer's did.
      if (d.kind == Kind::TextMsg)
        EXPECT_GE(r.width(), d.width);
      else
        EXPECT_EQ(r.width(), d.width);
    }
    HidePanel(h);
  }
}

TEST_F(Panels, RingsShowTheirItemsInOrderAndEachItemsValueShowsThatItem) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    for (int i = 0; i < def.controlCount; ++i) {
      const uir::Control &d = def.controls[i];
      if (d.kind != Kind::Ring) continue;
      SCOPED_TRACE(d.name);
      for (int k = 0; k < d.itemCount; ++k) {
        if (d.operable) {
          EXPECT_EQ(op::ShownListItem(h, d.id, k), d.items[k].text);
        }
        const double v = d.items[k].value;
        const int written = d.type == Type::UInt16  ? SetCtrlVal(h, d.id, uint16_t(v))
                            : d.type == Type::Int16 ? SetCtrlVal(h, d.id, int16_t(v))
                                                    : SetCtrlVal(h, d.id, v);
        ASSERT_EQ(written, 0) << d.items[k].text;
        // Two items of one value would leave the later one out of reach.
        EXPECT_EQ(op::ShownText(h, d.id), d.items[k].text);
      }
    }
  }
}

// Decorations lie behind every other control, the larger behind the smaller (children are
// kept in stacking order, bottom first).
TEST_F(Panels, DecorationsLieBehindTheOtherControlsTheLargerBehindTheSmaller) {
  for (const uir::Panel &def : Definitions()) {
    SCOPED_TRACE(def.name);
    const int h = Handle(def.resourceId);
    const tk::Panel &p = *tk::FindPanel(h);
    const QObjectList stack = p.content->children();
    int lastDecoration = -1, firstOther = int(stack.size()), lastArea = 1 << 30;
    for (const tk::Control &c : p.controls) {
      const int at = int(stack.indexOf(c.widget));
      if (c.def->kind == Kind::Decoration)
        lastDecoration = std::max(lastDecoration, at);
      else
        firstOther = std::min(firstOther, at);
    }
    EXPECT_LT(lastDecoration, firstOther);
    for (QObject *o : stack) {
      const int id = ControlOf(p, qobject_cast<QWidget *>(o));
      if (id == 0 || p.controls[id - 2].def->kind != Kind::Decoration) continue;
      const uir::Control &d = *p.controls[id - 2].def;
      EXPECT_LE(d.width * d.height, lastArea) << d.name;
      lastArea = d.width * d.height;
    }
  }
}

TEST_F(Panels, MenuItemsLoadWithTheirDefinitionsTextShortcutAndCheckMark) {
  tk::MenuBar *mb = tk::FindMenuBar(bar_);
  for (int i = 0; i < uir::menuEntryCount; ++i) {
    const uir::MenuEntry &e = uir::menuBar[i];
    if (e.kind == uir::MenuKind::Submenu) continue;
    SCOPED_TRACE(e.name);
    QAction *a = mb->actions.at(e.id);
    EXPECT_EQ(tk::ToCp1251(a->text()), e.text ? e.text : "");
    EXPECT_EQ(a->shortcut(), QKeySequence(e.shortcut ? QString::fromLatin1(e.shortcut) : QString()));
    EXPECT_EQ(a->isCheckable(), e.checkedAtLoad >= 0);
    EXPECT_EQ(a->isChecked(), e.checkedAtLoad == 1);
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

}  // namespace
