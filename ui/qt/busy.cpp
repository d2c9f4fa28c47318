// The busy cursor during a long call: a driver call that blocks the main thread leaves
// the panels unable to show anything, so a thread of its own, with its own X connection,
// defines the busy cursor on the process's shown windows once the main thread has not
// come to event processing for a while. No widget is touched off the main thread: when the
// main thread is back for good, it sets its own cursors again through Qt.
#include "ui/qt/busy.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/qt/state.h"

namespace tk {

// The watching thread, the X windows it covers, and the main thread's end of it: an event
// filter that keeps the window list and takes the watch's word that the stall is over.
class BusyWatch : public QObject {
 public:
  BusyWatch(xcb_connection_t *c) : connection(c) {}
  ~BusyWatch() override { xcb_disconnect(connection); }

  void Run();
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    thread.join();
  }

  xcb_connection_t *const connection;
  std::thread thread;
  std::mutex mutex;                // guards the fields below
  std::condition_variable wake;    // stopping
  bool stopping = false;
  std::vector<uint32_t> windows;  // the shown top-level windows

 protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  bool event(QEvent *e) override;

 private:
  void Cover(uint32_t cursor);
};

namespace {

const QEvent::Type kStallOver = QEvent::Type(QEvent::registerEventType());
constexpr auto kLook = std::chrono::milliseconds(50);  // how often the watch looks
// The longest time between two comings of a main thread that is back for good: an idle
// loop comes every 20 ms, a slow machine's later, a run of long calls much later.
constexpr auto kSteadyGap = std::chrono::milliseconds(BUSY_AFTER_MS / 2);
constexpr uint16_t kWatchGlyph = 150;                  // the watch in the X cursor font

uint32_t WindowOf(QWidget *w) { return uint32_t(w->internalWinId()); }

// Cursors as Qt would set them now: the override cursor, or each window's own.
void SetQtCursorsAgain() {
  if (const QCursor *override = QApplication::overrideCursor()) {
    QApplication::changeOverrideCursor(*override);
  } else {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace

bool BusyWatch::eventFilter(QObject *o, QEvent *e) {
  if ((e->type() != QEvent::Show && e->type() != QEvent::Hide) || !o->isWidgetType()) return false;
  auto *w = static_cast<QWidget *>(o);
  if (!w->isWindow() || !WindowOf(w)) return false;
  std::lock_guard<std::mutex> lock(mutex);
  std::erase(windows, WindowOf(w));
  if (e->type() == QEvent::Show) windows.push_back(WindowOf(w));
  return false;
}

bool BusyWatch::event(QEvent *e) {
  if (e->type() != kStallOver) return QObject::event(e);
  SetQtCursorsAgain();
  return true;
}

// Defines the cursor on every covered window and waits until the server has done it, so
// that the cursors the main thread sets afterwards come after it.
void BusyWatch::Cover(uint32_t cursor) {
  std::lock_guard<std::mutex> lock(mutex);
  for (uint32_t w : windows) xcb_change_window_attributes(connection, w, XCB_CW_CURSOR, &cursor);
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

namespace {

// The busy cursor as Qt shows it, from the cursor theme; the X cursor font's watch where
// the theme has none.
uint32_t BusyCursor(xcb_connection_t *c) {
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_cursor_context_t *themes = nullptr;
  uint32_t cursor = XCB_CURSOR_NONE;
  if (xcb_cursor_context_new(c, screen, &themes) >= 0) {
    for (const char *name : {"wait", "watch"})
      if (cursor == XCB_CURSOR_NONE) cursor = xcb_cursor_load_cursor(themes, name);
    xcb_cursor_context_free(themes);
  }
  if (cursor != XCB_CURSOR_NONE) return cursor;
  const uint32_t font = xcb_generate_id(c);
  xcb_open_font(c, font, uint16_t(std::strlen("cursor")), "cursor");
  cursor = xcb_generate_id(c);
  xcb_create_glyph_cursor(c, cursor, font, font, kWatchGlyph, kWatchGlyph + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  xcb_close_font(c, font);
  return cursor;
}

}  // namespace

void BusyWatch::Run() {
  const uint32_t busy = BusyCursor(connection);
  xcb_flush(connection);
  using Clock = std::chrono::steady_clock;
  uint64_t lastBeats = state.beats.load();
  Clock::time_point lastSeen = Clock::now();  // the main thread came back last
  Clock::time_point steadySince = lastSeen;   // it has come back steadily since, if steady
  bool steady = true;
  bool shown = false;
  std::unique_lock<std::mutex> lock(mutex);
  while (!wake.wait_for(lock, kLook, [this] { return stopping; })) {
    lock.unlock();
    // Errors of windows that went meanwhile are of no interest.
    while (xcb_generic_event_t *ev = xcb_poll_for_event(connection)) free(ev);
    const uint64_t beats = state.beats.load();
    const Clock::time_point now = Clock::now();
    const bool waitsForOperator = state.inEventLoop.load() > 0;
    if (beats != lastBeats || waitsForOperator) {
      if (!steady) steadySince = now;
      steady = true;
      lastBeats = beats;
      lastSeen = now;
    } else if (now - lastSeen > kSteadyGap) {
      steady = false;
    }
    // Once shown, the busy cursor stays while the main thread comes back between long calls,
    // as between the readings of a slow run: it goes when the thread waits for the operator
    // in a modal loop, or has come back without a gap longer than kSteadyGap for
    // BUSY_AFTER_MS.
    const auto after = std::chrono::milliseconds(BUSY_AFTER_MS);
    if (shown && (waitsForOperator || (steady && now - steadySince >= after))) {
      QCoreApplication::postEvent(this, new QEvent(kStallOver));
      shown = false;
    } else if (!shown && now - lastSeen >= after) {
      Cover(busy);
      shown = true;
    }
    lock.lock();
  }
  lock.unlock();
  xcb_free_cursor(connection, busy);
  xcb_flush(connection);
}

void Beat() { state.beats.fetch_add(1, std::memory_order_relaxed); }

InEventLoop::InEventLoop() { state.inEventLoop.fetch_add(1); }
InEventLoop::~InEventLoop() {
  state.inEventLoop.fetch_sub(1);
  Beat();
}

void StartBusyWatch() {
  if (state.busyWatch || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    std::fputs("dmm: no busy cursor during long calls: a second connection to the display failed\n", stderr);
    return;  // the panels work on all the same
  }
  auto *watch = new BusyWatch(c);
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && WindowOf(w)) watch->windows.push_back(WindowOf(w));
  qApp->installEventFilter(watch);
  watch->thread = std::thread([watch] { watch->Run(); });
  state.busyWatch = watch;
}

void StopBusyWatch() {
  if (!state.busyWatch) return;
  state.busyWatch->Stop();
  delete state.busyWatch;
  state.busyWatch = nullptr;
}

}  // namespace tk
