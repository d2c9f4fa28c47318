// The toolkit's contract per widget kind: an operator action runs the bound callback with
// its event code; a program write runs none; types and ids are checked.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/operator.h"
#include "tests/ui/callback_log.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

class Panels : public testing::Test {
 protected:
  void SetUp() override {
    mp_ = LoadPanel(0, "dmm.uir", MP);
    si_ = LoadPanel(0, "dmm.uir", SI);
    about_ = LoadPanel(0, "dmm.uir", ABOUT);
    ASSERT_GT(mp_, 0);
    ASSERT_GT(si_, 0);
    ASSERT_GT(about_, 0);
    bar_ = GetPanelMenuBar(mp_);
    ASSERT_GT(bar_, 0);
    cb::Clear();
  }
  void TearDown() override {
    DiscardPanel(about_);
    DiscardPanel(si_);
    DiscardPanel(mp_);
  }
  // The calls logged so far, as "name(control,event)" / "name(item)".
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (const cb::Call &c : cb::Calls())
      out.push_back(c.event < 0 ? c.name + "(" + std::to_string(c.controlOrItem) + ")"
                                : c.name + "(" + std::to_string(c.controlOrItem) + "," +
                                      std::to_string(c.event) + ")");
    return out;
  }
  int mp_ = 0, si_ = 0, about_ = 0, bar_ = 0;
};

using Strings = std::vector<std::string>;

TEST_F(Panels, OperatorActionsRunTheBoundCallbackWithItsEventCode) {
  op::Click(mp_, mp::Close);
  op::Click(mp_, mp::SELFTEST);
  op::PickRingItem(mp_, mp::MODE, 0);
  op::PickRingItem(mp_, mp::RANGE, 3);
  op::PickRingItem(mp_, mp::AUTOZERO, 0);
  op::Toggle(mp_, mp::AUTOIMP);
  op::Toggle(mp_, mp::START);
  EXPECT_EQ(Log(), (Strings{"mpExit(16,1)", "mpSelftest(17,1)", "mpMeasMode(11,2)", "mpRange(6,2)",
                            "mpAutoZero(9,2)", "mpAutoImp(8,2)", "mpStart(21,2)"}));
}
}  // namespace
