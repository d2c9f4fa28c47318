// The toolkit's contract per widget kind: an operator action runs the bound callback with
// its event code; a program write runs none; types and ids are checked.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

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
