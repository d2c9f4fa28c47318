// The busy cursor on the panels while the main thread does not come back to its events.
#pragma once

namespace tk {
// On the X platform, starts the watch: a thread with a connection of its own that shows
// the busy cursor on every shown window of the process once the main thread has not come
// to event processing for BUSY_AFTER_MS, until it waits for the operator or has come to it
// steadily for as long again, so that a run of long calls shows it throughout. Elsewhere it
// does nothing.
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
