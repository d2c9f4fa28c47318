// The main of every test program: the run-time on Qt's offscreen platform unless told
// otherwise, the popup answerer, and a check after each test that no expected popup is missing.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "tests/support/operator.h"
#include "ui/runtime.h"

namespace {

class PopupCheck : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo &) override { op::VerifyPopups(); }
};

QtMessageHandler standardHandler = nullptr;  // Qt's own, for every other message

// The offscreen platform's notes about window requests it cannot carry out are noise here.
void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (standardHandler)
    standardHandler(type, context, message);
  else
    fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  // ctest's listing of the tests runs outside their environment: it starts no toolkit, so
  // Qt makes no run-time folder for whoever runs it.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!StartRuntime(&argc, argv)) return 1;
  standardHandler = qInstallMessageHandler(QuietHandler);
  op::AnswerPopups();
  testing::UnitTest::GetInstance()->listeners().Append(new PopupCheck);
  const int result = RUN_ALL_TESTS();
  StopRuntime();
  return result;
}
