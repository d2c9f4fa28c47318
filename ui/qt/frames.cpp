// Frame pacing: a paced window's repaint request (Qt's UpdateRequest) is held back until a
// frame is due, and a frame then repaints every window that asked, once. Qt keeps the dirty
// regions meanwhile, so any number of writes between two frames make one paint, and no
// reading waits for the X server's round trip of a paint.
#include "ui/qt/frames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <vector>

namespace tk {
namespace {

int64_t SteadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class Pacer : public QObject {
 public:
  explicit Pacer(QObject *parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [] { DrawDueFrame(); });
  }

  bool Waiting() const { return !waiting_.empty(); }
  bool Due(int64_t now) const { return now - lastFrame_ >= FRAME_PERIOD_US; }

  // Wakes event processing when the frame is due, also inside a popup's or Qt's own loop.
  void Arm(int64_t now) {
    const int64_t left = std::max<int64_t>(0, lastFrame_ + FRAME_PERIOD_US - now);
    const int ms = int((left + 999) / 1000);
    if (!timer_.isActive() || timer_.remainingTime() > ms) timer_.start(ms);
  }

  void Draw(int64_t now) {
    lastFrame_ = now;
    ++frames_;
    timer_.stop();
    std::vector<QPointer<QWidget>> windows;
    windows.swap(waiting_);
    drawing_ = true;
    for (const QPointer<QWidget> &w : windows) {
      if (!w) continue;  // discarded meanwhile
      QEvent request(QEvent::UpdateRequest);
      QCoreApplication::sendEvent(w, &request);
    }
    drawing_ = false;
  }

  int64_t frames_ = 0;

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() != QEvent::UpdateRequest || drawing_) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (std::find(waiting_.begin(), waiting_.end(), w) == waiting_.end()) waiting_.emplace_back(w);
    Arm(clock());
    return true;
  }

 public:
  FrameClock clock = SteadyMicroseconds;

 private:
  QTimer timer_;
  std::vector<QPointer<QWidget>> waiting_;  // windows with a repaint held back
  int64_t lastFrame_ = INT64_MIN / 2;       // when the last frame was drawn
  bool drawing_ = false;                    // a frame is delivering the held-back requests
};

QPointer<Pacer> pacer;  // made with the first paced window, owned by the application

}  // namespace

void PaceFrames(QWidget *window) {
  if (!pacer) pacer = new Pacer(QCoreApplication::instance());
  window->installEventFilter(pacer);
}

void DrawDueFrame() {
  if (!pacer || !pacer->Waiting()) return;
  const int64_t now = pacer->clock();
  if (pacer->Due(now))
    pacer->Draw(now);
  else
    pacer->Arm(now);
}

void DrawFrameNow() {
  if (pacer && pacer->Waiting()) pacer->Draw(pacer->clock());
}

int64_t FramesDrawn() { return pacer ? pacer->frames_ : 0; }

void SetFrameClock(FrameClock clock) {
  if (!pacer) pacer = new Pacer(QCoreApplication::instance());
  pacer->clock = clock ? clock : SteadyMicroseconds;
}

}  // namespace tk
