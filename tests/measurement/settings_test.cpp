// The settings drawn on the main panel and the menu bar, and read back from them.
#include <vector>

#include "tests/measurement/fixture.h"

namespace {

std::vector<std::string> RingItems() {
  std::vector<std::string> items;
  for (int i = 0; i < op::ListItemCount(mainPanel, mp::RANGE); ++i)
    items.push_back(op::ShownListItem(mainPanel, mp::RANGE, i));
  return items;
}

const std::vector<std::string> kOhms = {"АВД",    "100 Ом", "1 кОм",  "10 кОм",
                                        "100 кОм", "1 МОм", "10 МОм", "100 МОм"};

const std::vector<double> kOhmValues = {0, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

struct Drawn {
  int16_t mode;
  const char *units;
  std::vector<std::string> ranges;
  std::vector<double> values;
};

class FunctionDrawn : public MeasurementTest, public ::testing::WithParamInterface<Drawn> {};

TEST_P(FunctionDrawn, RebuildsTheRangeRingFromItsTable) {
  const Drawn &d = GetParam();
  Mode = d.mode;
  Range = 0;

  SetMPstate();

  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), d.units);
  EXPECT_EQ(RingItems(), d.ranges);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "АВД");
  uint16_t mode = 0;
  GetCtrlVal(mainPanel, mp::MODE, &mode);
  EXPECT_EQ(mode, d.mode);
  // Each item carries its table value: selecting by value shows the matching label.
  ASSERT_EQ(d.values.size(), d.ranges.size());
  for (size_t i = 0; i < d.values.size(); ++i) {
    SetCtrlVal(mainPanel, mp::RANGE, d.values[i]);
    EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), d.ranges[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, FunctionDrawn,
    ::testing::Values(Drawn{MODE_U, "В =", {"АВД", "100 мВ", "1 В", "10 В", "100 В", "400 В"},
                            {0, 0.1, 1, 10, 100, 400}},
                      Drawn{MODE_I, "А =", {"АВД", "10 мА", "100 мА", "1 А", "3 А"},
                            {0, 0.01, 0.1, 1, 3}},
                      Drawn{MODE_RES, "Ом", kOhms, kOhmValues},
                      Drawn{MODE_FRES, "Ом", kOhms, kOhmValues}));

TEST_F(MeasurementTest, UnsupportedFunctionIsDrawnAsDcVoltsInAutoRange) {
  SetCtrlVal(mainPanel, mp::MODE, static_cast<uint16_t>(MODE_RES));
  Mode = 4;
  Range = 1000;

  SetMPstate();

  EXPECT_EQ(Mode, MODE_U);
  EXPECT_EQ(op::ShownText(mainPanel, mp::MODE), "U =");
  EXPECT_EQ(Range, 0);
  EXPECT_EQ(op::ShownText(mainPanel, mp::UNITS), "В =");
  EXPECT_EQ(RingItems().size(), 6u);
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "АВД");
}

TEST_F(MeasurementTest, ValuesAndStartToggleFollowTheSettings) {
  Mode = MODE_I;
  Range = 0.1;
  Autozero = 1;
  Autoimp = 1;
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(1));
  ::Run = 1;

  SetMPstate();
  EXPECT_EQ(op::ShownText(mainPanel, mp::MODE), "I =");
  EXPECT_EQ(op::ShownText(mainPanel, mp::RANGE), "100 мА");
  EXPECT_DOUBLE_EQ(RangeRing(), 0.1);
  uint16_t value = 0;
  GetCtrlVal(mainPanel, mp::AUTOZERO, &value);
  EXPECT_EQ(value, 1);
  GetCtrlVal(mainPanel, mp::AUTOIMP, &value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(StartToggle(), 1) << "an active run keeps the toggle on";

  ::Run = 0;
  SetMPstate();
  EXPECT_EQ(StartToggle(), 0);
}

TEST_F(MeasurementTest, StartModeIsShownByTheCheckMarks) {
  for (int32_t cycle : {1, 0}) {
    Cycle = cycle;
    SetMPstate();
    EXPECT_EQ(op::MenuItemChecked(menuBar, menu::CYCLE), cycle == 1);
    EXPECT_EQ(op::MenuItemChecked(menuBar, menu::SINGLE), cycle == 0);
  }
}

TEST_F(MeasurementTest, GetMPstateReadsTheDesignValuesAfterLoading) {
  GetMPstate();
  EXPECT_EQ(Mode, MODE_U);
  EXPECT_EQ(Range, 0);
  EXPECT_EQ(Autozero, 1);
  EXPECT_EQ(Autoimp, 0);
  EXPECT_EQ(Cycle, 0);
}

TEST_F(MeasurementTest, GetMPstateReadsBackWhatSetMPstateDrew) {
  Mode = MODE_FRES;
  Range = 1e6;
  Autozero = 1;
  Autoimp = 1;
  Cycle = 1;
  RangeFRES = 100;
  SetMPstate();
  Mode = 0;
  Range = -1;
  Autozero = Autoimp = 0;
  Cycle = 0;

  GetMPstate();

  EXPECT_EQ(Mode, MODE_FRES);
  EXPECT_EQ(Range, 1e6);
  EXPECT_EQ(Autozero, 1);
  EXPECT_EQ(Autoimp, 1);
  EXPECT_EQ(Cycle, 1);
  EXPECT_EQ(RangeFRES, 100) << "the remembered ranges are not read from the panel";
}

TEST_F(MeasurementTest, GetMPstateTakesTheStartModeFromCycleOnly) {
  SetMenuBarAttribute(menuBar, menu::SINGLE, ATTR_CHECKED, 1);
  SetMenuBarAttribute(menuBar, menu::CYCLE, ATTR_CHECKED, 1);
  GetMPstate();
  EXPECT_EQ(Cycle, 1);
  SetMenuBarAttribute(menuBar, menu::SINGLE, ATTR_CHECKED, 0);
  SetMenuBarAttribute(menuBar, menu::CYCLE, ATTR_CHECKED, 0);
  GetMPstate();
  EXPECT_EQ(Cycle, 0);
}

}  // namespace
