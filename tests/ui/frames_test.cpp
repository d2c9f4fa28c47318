// Frame pacing of the panels: writes between two frames make one paint showing the latest
// value, a held-back value is drawn once its frame is due, and popups are drawn and answered
// while a run's frames are held back. The frame clock is stepped by hand: no test waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/frames.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"

namespace {

int64_t fakeNow = 0;  // the frame clock's time while a test holds it
int64_t FakeClock() { return fakeNow; }

// The paints RESULT receives and the text each one drew.
class ResultPaints : public QObject {
 public:
  explicit ResultPaints(QWidget *field) : field_(field) { field_->installEventFilter(this); }
  ~ResultPaints() override { field_->removeEventFilter(this); }
  int count = 0;
  std::string lastDrawn;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) {
      ++count;
      lastDrawn = tk::ToCp1251(static_cast<tk::Field *>(field_)->text());
    }
    return false;
  }

 private:
  QWidget *field_;
};

// The main panel shown, with one frame just drawn at a held clock.
class Frames : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    DisplayPanel(mp_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tk::FindPanel(mp_)->window));
    ProcessDrawEvents();
    fakeNow = 1000000000;
    tk::SetFrameClock(FakeClock);
    SetCtrlVal(mp_, mp::RESULT, -1.0);
    ProcessDrawEvents();  // the frame the tests count from
  }
  void TearDown() override {
    tk::SetFrameClock(nullptr);
    Panels::TearDown();
  }
  QWidget *Result() { return tk::FindControl(mp_, mp::RESULT)->widget; }
  // A run's readings, each followed by event processing as the program's loop does.
  void Readings(int count, double first) {
    for (int i = 0; i < count; ++i) {
      SetCtrlVal(mp_, mp::RESULT, first + i);
      ProcessSystemEvents();
    }
  }
};

TEST_F(Frames, ABurstOfWritesBetweenTwoFramesPaintsResultOnceWithTheLastValue) {
  ResultPaints paints(Result());
  Readings(1000, 1.0);
  EXPECT_EQ(paints.count, 0) << "painted before its frame was due";
  EXPECT_EQ(op::ShownText(mp_, mp::RESULT), "1.000000E+3") << "the widget holds the latest value at once";
  fakeNow += tk::FRAME_PERIOD_US;
  ProcessSystemEvents();
  EXPECT_EQ(paints.count, 1);
  EXPECT_EQ(paints.lastDrawn, "1.000000E+3");
  ProcessSystemEvents();
  EXPECT_EQ(paints.count, 1) << "a frame with nothing new painted again";
  const int64_t frames = tk::FramesDrawn();
  fakeNow += tk::FRAME_PERIOD_US;
  ProcessSystemEvents();
  EXPECT_EQ(tk::FramesDrawn(), frames) << "the frame left a request for another behind it";
}

TEST_F(Frames, ProcessDrawEventsDrawsAtOnce) {
  ResultPaints paints(Result());
  Readings(3, 5.0);
  ProcessDrawEvents();
  EXPECT_EQ(paints.count, 1);
  EXPECT_EQ(paints.lastDrawn, "7.000000E+0");
}

TEST_F(Frames, AfterARunStopsResultShowsTheLastReading) {
  ResultPaints paints(Result());
  Readings(50, 10.0);
  // The run has stopped: the idle loop only processes events. Once the frame is due, the
  // held-back reading is drawn.
  ProcessSystemEvents();
  fakeNow += tk::FRAME_PERIOD_US;
  ProcessSystemEvents();
  EXPECT_EQ(paints.count, 1);
  EXPECT_EQ(paints.lastDrawn, "5.900000E+1");
}

// What a widget registers is called by the next frame alone, and never once the widget has gone.
TEST_F(Frames, AFrameCallsWhatWidgetsRegisteredOnceAndNothingOfAWidgetGone) {
  std::vector<std::string> called;
  QWidget *content = tk::FindPanel(mp_)->content;
  auto *kept = new QWidget(content);
  auto *gone = new QWidget(content);
  tk::MarkAtFrame(kept, [&called] { called.push_back("kept"); });
  tk::MarkAtFrame(gone, [&called] { called.push_back("gone"); });
  delete gone;
  ProcessSystemEvents();
  EXPECT_EQ(called, std::vector<std::string>{}) << "called before the frame was due";
  fakeNow += tk::FRAME_PERIOD_US;
  ProcessSystemEvents();
  EXPECT_EQ(called, std::vector<std::string>{"kept"});
  fakeNow += tk::FRAME_PERIOD_US;
  SetCtrlVal(mp_, mp::RESULT, 2.0);
  ProcessDrawEvents();
  EXPECT_EQ(called, std::vector<std::string>{"kept"}) << "called again at a later frame";
  delete kept;
}

TEST_F(Frames, AHeldBackValueIsDrawnWithoutTheProgramProcessingEvents) {
  // As behind a popup or in Qt's own loops: the toolkit wakes itself for the frame.
  tk::SetFrameClock(nullptr);
  ProcessDrawEvents();
  ResultPaints paints(Result());
  Readings(2, 20.0);
  Readings(1, 30.0);
  QEventLoop loop;
  QTimer poll, limit;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (paints.lastDrawn == "3.000000E+1") loop.quit();
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(1);
  limit.start(10000);
  loop.exec();
  EXPECT_EQ(paints.lastDrawn, "3.000000E+1");
}

TEST_F(Frames, APopupRaisedDuringARunIsDrawnAndAnswered) {
  // Counts the paints of every popup window.
  class PopupPaints : public QObject {
   public:
    int count = 0;

   protected:
    bool eventFilter(QObject *o, QEvent *e) override {
      if (e->type() == QEvent::Paint)
        if (auto *w = qobject_cast<QWidget *>(o); w && w->window() == QApplication::activeModalWidget()) ++count;
      return false;
    }
  } popupPaints;
  qApp->installEventFilter(&popupPaints);
  ResultPaints paints(Result());
  Readings(10, 40.0);
  int popupPaintsShown = -1;
  std::string resultBehind;
  op::OnPopup([&] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(QApplication::activeModalWidget()));
    popupPaintsShown = popupPaints.count;
    resultBehind = paints.lastDrawn;
  });
  op::ExpectMessage("Мультиметр VK-9", "Ошибка чтения");
  EXPECT_EQ(MessagePopup("Мультиметр VK-9", "Ошибка чтения"), 0);
  op::ExpectConfirm("VK-9", "Продолжить?", true);
  EXPECT_EQ(ConfirmPopup("VK-9", "Продолжить?"), 1);
  qApp->removeEventFilter(&popupPaints);
  EXPECT_EQ(op::PopupsShown(), 2);
  EXPECT_GT(popupPaintsShown, 0) << "the popup was not drawn";
  EXPECT_EQ(resultBehind, "4.900000E+1") << "the panel behind the popup shows an old reading";
}

TEST_F(Frames, AChangedIndicatorRepaintsItselfAloneNotThePanelBehindIt) {
  // Every widget a frame paints.
  class AllPaints : public QObject {
   public:
    std::vector<QObject *> painted;

   protected:
    bool eventFilter(QObject *o, QEvent *e) override {
      if (e->type() == QEvent::Paint) painted.push_back(o);
      return false;
    }
  } paints;
  const std::pair<int, std::function<void()>> changes[] = {
      {mp::RESULT, [&] { SetCtrlVal(mp_, mp::RESULT, 2.0); }},
      {mp::UNITS, [&] { SetCtrlVal(mp_, mp::UNITS, "    R="); }},
      {mp::K, [&] { SetCtrlVal(mp_, mp::K, uint16_t{65535}); }},
      {mp::LED, [&] { SetCtrlVal(mp_, mp::LED, int32_t{1}); }},
  };
  qApp->installEventFilter(&paints);
  for (const auto &[control, change] : changes) {
    paints.painted.clear();
    change();
    ProcessDrawEvents();
    EXPECT_EQ(paints.painted, std::vector<QObject *>{tk::FindControl(mp_, control)->widget})
        << "control " << control;
  }
  qApp->removeEventFilter(&paints);
}

}  // namespace
