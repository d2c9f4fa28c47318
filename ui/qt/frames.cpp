// Frame pacing: a paced window's repaint request (Qt's UpdateRequest) is held back until a
// frame is due, and the frame then repaints every window that asked, once. Qt keeps the
// dirty regions meanwhile, so any number of writes between two frames make one paint, and
// no reading waits for the X server.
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

constexpr int64_t LONG_AGO = INT64_MIN / 2;  // before any frame, without overflow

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

  FrameClock clock = SteadyMicroseconds;
  int64_t frames = 0;         // frames drawn
  int64_t last = LONG_AGO;    // when the last frame was drawn, by the clock

  bool Waiting() const { return !waiting_.empty(); }
  bool Due(int64_t now) const { return now - last >= FRAME_PERIOD_US; }

  // Wakes event processing when the frame is due, also inside a popup's or Qt's own loop.
  void Arm(int64_t now) {
    const int64_t left = std::max<int64_t>(0, last + FRAME_PERIOD_US - now);
    const int ms = int((left + 999) / 1000);
    if (!timer_.isActive() || timer_.remainingTime() > ms) timer_.start(ms);
  }

  void Draw(int64_t now) {
    last = now;
    ++frames;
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

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() != QEvent::UpdateRequest || drawing_) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (std::find(waiting_.begin(), waiting_.end(), w) == waiting_.end()) waiting_.emplace_back(w);
    Arm(clock());
    return true;
  }

 private:
  QTimer timer_;
  std::vector<QPointer<QWidget>> waiting_;  // windows whose repaint is held back
  bool drawing_ = false;                    // a frame is passing the held-back requests on
};

QPointer<Pacer> pacer;  // made with the first paced window, owned by the application

Pacer &ThePacer() {
  if (!pacer) pacer = new Pacer(QCoreApplication::instance());
  return *pacer;
}

}  // namespace

void PaceFrames(QWidget *window) { window->installEventFilter(&ThePacer()); }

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

int64_t FramesDrawn() { return pacer ? pacer->frames : 0; }

void SetFrameClock(FrameClock clock) {
  Pacer &p = ThePacer();
  p.clock = clock ? clock : SteadyMicroseconds;
  p.last = LONG_AGO;  // a time of the other clock means nothing to this one
}

}  // namespace tk
