// The exit commands only raise the exit flag; the Close button reacts to a commit alone.
#include <gtest/gtest.h>

#include "app/shared/shared.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

TEST(ExitCommands, CloseButtonRaisesTheFlagOnCommitOnly) {
  struct {
    int event;
    int32_t flag;
  } const cases[] = {{EVENT_VAL_CHANGED, 0}, {EVENT_LEFT_DOUBLE_CLICK, 0}, {0, 0}, {EVENT_COMMIT, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.event);
    FlagExit = 0;
    EXPECT_EQ(mpExit(0, mp::Close, c.event, nullptr, 0, 0), 0);
    EXPECT_EQ(FlagExit, c.flag);
  }
}

TEST(ExitCommands, MenuExitRaisesTheFlagAndDoesNothingElse) {
  vxmrec::Reset();
  FlagExit = 0;
  ::Run = 1;
  vi = 77;
  mnuExit(0, 0, nullptr, 0);
  EXPECT_EQ(FlagExit, 1);
  EXPECT_EQ(::Run, 1) << "a run is not stopped";
  EXPECT_TRUE(vxmrec::Log().empty()) << "no driver call";
  mnuExit(0, 0, nullptr, 0);
  EXPECT_EQ(FlagExit, 1);
  vi = 0;
  ::Run = 0;
  FlagExit = 0;
}

}  // namespace
