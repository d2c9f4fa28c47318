// The selection list of SI, the choice of the instrument and its driver session, with
// instrList filled by the test and the driver played by the recording stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "tests/support/operator.h"
#include "tests/support/panels.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

constexpr const char *OPERATOR_TITLE = "Сообщение оператору";
constexpr const char *CHOOSE_TEXT = "Выберите  инструмент!";
constexpr const char *HP_TITLE = "Мультиметр HP E1412A";

InstrInfo Record(const char *desc, uint16_t intfNum, uint16_t mainframeLA, uint16_t slot,
                 uint16_t la, uint16_t model) {
  InstrInfo r{};
  std::snprintf(r.rsrcName, sizeof r.rsrcName, "%s", desc);
  r.modelCode = model;
  r.intfNum = intfNum;
  r.mainframeLA = mainframeLA;
  r.logicalAddr = la;
  r.slot = slot;
  return r;
}

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadProgramPanels());
    DisplayPanel(mainPanel);
    std::memset(instrList, 0, sizeof instrList);
    vi = 0;
    curInstr = nullptr;
    std::snprintf(TitleMsg, sizeof TitleMsg, "%s", "Мультиметр VK-9");
    vxmrec::Reset();
  }
  void TearDown() override {
    op::VerifyPopups();
    DiscardProgramPanels();
  }

  // Three listed records at indices 0, 2 and 5; record 3 is supported but has logical
  // address 0, so the items behind it do not stand at their record's index.
  void FillThreeListed() {
    instrList[0] = Record("VXI0::24::INSTR", 0, 0, 3, 24, 324);
    instrList[2] = Record("GPIB-VXI1::16::INSTR", 1, 65535, 2, 16, 579);
    instrList[3] = Record("VXI0::0::INSTR", 0, 0, 4, 0, 356);
    instrList[4] = Record("VXI0::40::INSTR", 0, 0, 5, 40, 0x123);
    instrList[5] = Record("VXI12::255::INSTR", 12, 0, 12, 255, 356);
  }

  static std::vector<int> CheckedItems() {
    std::vector<int> checked;
    int count = 0;
    GetNumListItems(selectPanel, si::LIST, &count);
    for (int i = 0; i < count; ++i) {
      int on = 0;
      IsListItemChecked(selectPanel, si::LIST, i, &on);
      if (on) checked.push_back(i);
    }
    return checked;
  }
};

TEST_F(Selection, ListsUsableSupportedRecordsInIndexOrderWithItem0Checked) {
  FillThreeListed();
  EXPECT_EQ(SetListInstrs(), 3);
  EXPECT_EQ(SetListInstrs(), 3) << "the list is rebuilt, not extended";

  ASSERT_EQ(op::ListItemCount(selectPanel, si::LIST), 3);
  EXPECT_EQ(op::ShownListItem(selectPanel, si::LIST, 0),
            "   0          0         3        24     144");
  EXPECT_EQ(op::ShownListItem(selectPanel, si::LIST, 1),
            "   1      65535         2        16     243");
  EXPECT_EQ(op::ShownListItem(selectPanel, si::LIST, 2),
            "  12          0        12       255     164");
  EXPECT_EQ(CheckedItems(), std::vector<int>{0});
  EXPECT_TRUE(vxmrec::Log().empty());
}

TEST_F(Selection, OkOpensTheLowestCheckedItemsRecordAndHidesSI) {
  struct Case {
    std::vector<int> checked;
    const char *opened;  // nullptr: nothing chosen
  } const cases[] = {
      {{0}, "VXI0::24::INSTR"},
      {{0, 2}, "VXI0::24::INSTR"},
      {{1}, "GPIB-VXI1::16::INSTR"},  // by the record the item holds, not by its position
      {{2}, "VXI12::255::INSTR"},
      {{}, nullptr},
  };
  FillThreeListed();
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.checked));
    vxmrec::Reset();
    vi = 0;
    SetListInstrs();
    DisplayPanel(selectPanel);
    op::SetListCheck(selectPanel, si::LIST, 0, false);
    for (int item : c.checked) op::SetListCheck(selectPanel, si::LIST, item, true);
    EXPECT_TRUE(vxmrec::Log().empty()) << "checking an item chooses nothing yet";

    if (!c.opened) op::ExpectMessage(OPERATOR_TITLE, CHOOSE_TEXT);
    op::Click(selectPanel, si::OK);
    op::VerifyPopups();

    EXPECT_FALSE(op::PanelShown(selectPanel));
    EXPECT_EQ(CheckedItems(), c.checked) << "check marks are left as they are";
    if (c.opened) {
      EXPECT_EQ(vxmrec::Script().initDescriptor, c.opened);
      EXPECT_EQ(vi, 77u);
      ASSERT_NE(curInstr, nullptr);
      EXPECT_STREQ(curInstr->rsrcName, c.opened);
      EXPECT_EQ(curInstr->session, 77u);
    } else {
      EXPECT_TRUE(vxmrec::Log().empty());
      EXPECT_EQ(vi, 0u);
    }
  }
}

TEST_F(Selection, NothingToChooseLeavesTheSessionAsItWas) {
  // Demo mode: nothing listed.
  EXPECT_EQ(SetListInstrs(), 0);
  EXPECT_EQ(op::ListItemCount(selectPanel, si::LIST), 0);
  DisplayPanel(selectPanel);
  op::ExpectMessage(OPERATOR_TITLE, CHOOSE_TEXT);
  op::Click(selectPanel, si::OK);
  op::VerifyPopups();
  EXPECT_FALSE(op::PanelShown(selectPanel));

  // An open session stays open when the operator unchecks everything.
  FillThreeListed();
  SetListInstrs();
  vi = 55;
  CheckListItem(selectPanel, si::LIST, 0, 0);
  op::ExpectMessage(OPERATOR_TITLE, CHOOSE_TEXT);
  EXPECT_EQ(SetCurInstr(), -1);
  EXPECT_EQ(vi, 55u);
  EXPECT_TRUE(vxmrec::Log().empty());
  EXPECT_STREQ(TitleMsg, "Мультиметр VK-9");
}

TEST_F(Selection, TheFourOutcomesOfOpeningTheSession) {
  struct Case {
    const char *name;
    ViStatus status;
    ViSession session;
    const char *popup;  // text of the popup titled with the instrument title; nullptr none
    int32_t result;
    uint32_t vi;
    int32_t ledBefore, ledAfter;
  } const cases[] = {
      {"success", 0, 77, nullptr, 0, 77, 0, 1},
      {"other warning", 0x3FFC0802, 77, "status 3FFC0802", 0, 77, 0, 1},
      {"reset failed", 0x3FFC0801, 77, "status 3FFC0801", -1, 0, 1, 0},
      {"error", (ViStatus)0xBFFF0015, 77, "status BFFF0015", -1, 0, 1, 0},
      {"no session", (ViStatus)0xBFFF0011, 0, "Не открыт сеанс работы с инструментом!!!", -1, 0, 1,
       1},
  };
  instrList[0] = Record("GPIB-VXI1::16::INSTR", 1, 65535, 2, 16, 579);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    vxmrec::Reset();
    vxmrec::Script().session = c.session;
    if (c.status != 0) vxmrec::Fail("vxm_init", c.status);
    vi = 0;
    std::snprintf(TitleMsg, sizeof TitleMsg, "%s", "Мультиметр VK-9");
    SetPanelAttribute(mainPanel, ATTR_TITLE, "before");
    SetCtrlVal(mainPanel, mp::INSTRNAME, "before");
    SetCtrlVal(mainPanel, mp::K, uint16_t{0});
    SetCtrlVal(mainPanel, mp::LED, c.ledBefore);
    SetListInstrs();

    if (c.popup) op::ExpectMessage(HP_TITLE, c.popup);
    EXPECT_EQ(SetCurInstr(), c.result);
    op::VerifyPopups();

    EXPECT_EQ(vi, c.vi);
    EXPECT_STREQ(TitleMsg, HP_TITLE) << "the title changes before the session is opened";
    EXPECT_EQ(vxmrec::Log().front(), "vxm_init(1,1)");
    EXPECT_EQ(vxmrec::Script().initDescriptor, "GPIB-VXI1::16::INSTR");
    for (const std::string &name : vxmrec::Names()) EXPECT_NE(name, "vxm_close");
    int32_t led = -1;
    GetCtrlVal(mainPanel, mp::LED, &led);
    EXPECT_EQ(led, c.ledAfter);

    bool opened = c.result == 0;
    EXPECT_EQ(op::PanelTitle(mainPanel), opened ? HP_TITLE : "before");
    EXPECT_EQ(op::ShownText(mainPanel, mp::INSTRNAME), opened ? HP_TITLE : "before");
    EXPECT_EQ(op::ShownText(mainPanel, mp::K), opened ? "65535" : "0");
    if (opened) {
      EXPECT_EQ(instrList[0].session, c.session);
      EXPECT_EQ(op::ShownText(mainPanel, mp::I), "1");
      EXPECT_EQ(op::ShownText(mainPanel, mp::S), "2");
    }
  }
}

TEST_F(Selection, EveryChoiceClosesTheOpenSessionFirst) {
  FillThreeListed();
  SetListInstrs();
  DisplayPanel(selectPanel);
  op::DoubleClickListItem(selectPanel, si::LIST, 0);
  EXPECT_EQ(vi, 77u);
  EXPECT_TRUE(op::PanelShown(selectPanel)) << "a choice in the list keeps SI shown";

  vxmrec::Script().session = 78;
  op::DoubleClickListItem(selectPanel, si::LIST, 0);  // the same instrument again
  EXPECT_EQ(vxmrec::Log(), (std::vector<std::string>{"vxm_init(1,1)", "vxm_close", "vxm_init(1,1)"}));
  EXPECT_EQ(vi, 78u);

  // A failed choice closes the old session too and leaves none.
  vxmrec::Fail("vxm_init", (ViStatus)0xBFFF0015);
  op::ExpectMessage("Мультиметр VK-9", "status BFFF0015");
  op::PressEnterInList(selectPanel, si::LIST);
  op::VerifyPopups();
  EXPECT_EQ(vxmrec::Names().size(), 6u);
  EXPECT_EQ(vxmrec::Names()[3], "vxm_close");
  EXPECT_EQ(vi, 0u);
}

TEST_F(Selection, CallbacksActOnlyOnTheirEvents) {
  FillThreeListed();
  SetListInstrs();
  DisplayPanel(selectPanel);
  DisplayPanel(aboutPanel);
  for (int event : {EVENT_VAL_CHANGED, EVENT_LEFT_DOUBLE_CLICK}) {
    SI_ok(selectPanel, si::OK, event, nullptr, 0, 0);
    ClosePanelCallback(aboutPanel, about::CLOSE, event, nullptr, 0, 0);
  }
  SelList(selectPanel, si::LIST, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_TRUE(op::PanelShown(selectPanel));
  EXPECT_TRUE(op::PanelShown(aboutPanel));
  EXPECT_TRUE(vxmrec::Log().empty());
}

TEST_F(Selection, PanelCommandsOfTheMenuAndTheCloseButtons) {
  FillThreeListed();
  SetListInstrs();
  op::SetListCheck(selectPanel, si::LIST, 0, false);
  op::SetListCheck(selectPanel, si::LIST, 2, true);

  op::ChooseMenuItem(menuBar, menu::SELECT);
  EXPECT_TRUE(op::PanelShown(selectPanel));
  EXPECT_EQ(CheckedItems(), std::vector<int>{0}) << "the list is rebuilt";
  op::Click(selectPanel, si::CLOSE);
  EXPECT_FALSE(op::PanelShown(selectPanel));
  EXPECT_TRUE(vxmrec::Log().empty()) << "closing SI chooses nothing";

  DisplayPanel(aboutPanel);
  op::Click(aboutPanel, about::CLOSE);
  EXPECT_FALSE(op::PanelShown(aboutPanel));

  DisplayPanel(selectPanel);
  DisplayPanel(aboutPanel);
  op::ChooseMenuItem(menuBar, menu::MAIN);
  EXPECT_FALSE(op::PanelShown(selectPanel));
  EXPECT_FALSE(op::PanelShown(aboutPanel));
  EXPECT_TRUE(vxmrec::Log().empty());
}

}  // namespace
