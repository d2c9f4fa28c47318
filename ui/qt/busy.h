// The busy cursor on the panels while the main thread does not come back to its events.
#pragma once

namespace tk {
// On the X platform, starts the watch: a thread with a connection of its own that shows
// the busy cursor on every shown window of the process once the main thread has not come
// to event processing for BUSY_AFTER_MS, until it does again. Elsewhere it does nothing.
void StartBusyWatch();
void StopBusyWatch();  // before the run-time ends

// The main thread comes to event processing.
void Beat();

// While one lives, the main thread is in a modal loop, processing events.
class InEventLoop {
 public:
  InEventLoop();
  ~InEventLoop();
  InEventLoop(const InEventLoop &) = delete;
  InEventLoop &operator=(const InEventLoop &) = delete;
};

constexpr int BUSY_AFTER_MS = 300;
}  // namespace tk
