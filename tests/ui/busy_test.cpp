// A busy cursor comes before a long call: what the program wrote before it is drawn at once,
// even when no frame is due. (The cursor during a stall is tried on an X server, by
// tests/ui/hands_x_test.sh.)
#include <gtest/gtest.h>

#include <QEvent>
#include <QMainWindow>
#include <QtTest/QTest>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/frames.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"

namespace {

int64_t heldNow = 0;
int64_t HeldClock() { return heldNow; }

// The text RESULT drew last, and how often it drew.
class Drawn : public QObject {
 public:
  explicit Drawn(tk::Field *f) : field_(f) { field_->installEventFilter(this); }
  ~Drawn() override { field_->removeEventFilter(this); }
  int paints = 0;
  std::string text;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      text = tk::ToCp1251(field_->text());
    }
    return false;
  }

 private:
  tk::Field *field_;
};

TEST_F(Panels, TheBusyCursorDrawsWhatIsPendingAtOnce) {
  DisplayPanel(mp_);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tk::FindPanel(mp_)->window));
  ProcessDrawEvents();
  heldNow = 1000000000;
  tk::SetFrameClock(HeldClock);
  SetCtrlVal(mp_, mp::RESULT, 1.0);
  ProcessDrawEvents();  // a frame just drawn: the next is not due while the clock is held
  auto *result = static_cast<tk::Field *>(tk::FindControl(mp_, mp::RESULT)->widget);
  Drawn drawn(result);
  SetCtrlVal(mp_, mp::RESULT, 2.0);
  ProcessSystemEvents();
  EXPECT_EQ(drawn.paints, 0) << "drawn before its frame was due";
  SetCtrlVal(mp_, mp::RESULT, 3.0);
  EXPECT_EQ(SetMouseCursor(CURSOR_BUSY), 0);
  EXPECT_EQ(drawn.paints, 1);
  EXPECT_EQ(drawn.text, op::ShownText(mp_, mp::RESULT));
  EXPECT_EQ(op::CursorShape(), CURSOR_BUSY);
  SetMouseCursor(CURSOR_RESTORE);
  tk::SetFrameClock(nullptr);
}

}  // namespace
