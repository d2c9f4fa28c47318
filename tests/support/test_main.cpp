// The main of every test program: the run-time on Qt's offscreen platform unless told
// otherwise, the popup answerer, and a check after each test that no expected popup is missing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/operator.h"
#include "ui/runtime.h"

namespace {

class PopupCheck : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo &) override { op::VerifyPopups(); }
};

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  if (!StartRuntime(&argc, argv)) return 1;
  op::AnswerPopups();
  testing::UnitTest::GetInstance()->listeners().Append(new PopupCheck);
  const int result = RUN_ALL_TESTS();
  StopRuntime();
  return result;
}
