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

#include "ui/qt/state.h"

namespace tk {

// The paced windows' event filter, and the timer that wakes event processing when a frame
// is due, also inside a popup's or Qt's own loop.
class Pacer : public QObject {
 public:
  explicit Pacer(QObject *parent);
  QTimer timer;

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override;
};

namespace {

int64_t Now() {
  if (state.frameClock) return state.frameClock();
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Waiting() { return !state.waitingWindows.empty(); }
bool Due(int64_t now) { return now - state.lastFrame >= FRAME_PERIOD_US; }

Pacer &ThePacer() {
  if (!state.pacer) state.pacer = new Pacer(QCoreApplication::instance());
  return *state.pacer;
}

void Arm(int64_t now) {
  const int64_t left = std::max<int64_t>(0, state.lastFrame + FRAME_PERIOD_US - now);
  const int ms = int((left + 999) / 1000);
  QTimer &timer = ThePacer().timer;
  if (!timer.isActive() || timer.remainingTime() > ms) timer.start(ms);
}

// Holds a window's repaint back until the next frame.
void Hold(QWidget *window) {
  std::vector<QPointer<QWidget>> &waiting = state.waitingWindows;
  if (std::find(waiting.begin(), waiting.end(), window) == waiting.end()) waiting.emplace_back(window);
  Arm(Now());
}

void Draw(int64_t now) {
  state.lastFrame = now;
  ++state.framesDrawn;
  if (state.pacer) state.pacer->timer.stop();
  std::vector<FrameMark> marks;
  marks.swap(state.frameMarks);
  state.marking = true;
  for (const FrameMark &m : marks)
    if (m.widget) m.mark();
  state.marking = false;
  std::vector<QPointer<QWidget>> windows;
  windows.swap(state.waitingWindows);
  state.drawingFrame = true;
  for (const QPointer<QWidget> &w : windows) {
    if (!w) continue;  // discarded meanwhile
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(w, &request);
  }
  state.drawingFrame = false;
}

}  // namespace

Pacer::Pacer(QObject *parent) : QObject(parent) {
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  connect(&timer, &QTimer::timeout, this, [] { DrawDueFrame(); });
}

bool Pacer::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() != QEvent::UpdateRequest || state.drawingFrame) return false;
  // What the marks repaint at a frame is drawn by that frame: their windows wait for it already.
  if (!state.marking) Hold(static_cast<QWidget *>(watched));
  return true;
}

void PaceFrames(QWidget *window) { window->installEventFilter(&ThePacer()); }

void MarkAtFrame(QWidget *widget, std::function<void()> mark) {
  state.frameMarks.push_back({widget, std::move(mark)});
  Hold(widget->window());
}

void DrawDueFrame() {
  if (!Waiting()) return;
  const int64_t now = Now();
  if (Due(now))
    Draw(now);
  else
    Arm(now);
}

void DrawFrameNow() {
  if (Waiting()) Draw(Now());
}

int64_t FramesDrawn() { return state.framesDrawn; }

void SetFrameClock(FrameClock clock) {
  state.frameClock = clock;
  state.lastFrame = LONG_AGO;  // a time of the other clock means nothing to this one
}

}  // namespace tk
