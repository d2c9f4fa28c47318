// The run of dmm-read: readings at the pace asked for, until the count, the duration, a
// signal, a driver failure or an output failure ends it; then the session is closed and
// the summary printed. Every reading taken before the end is written, unless the output
// fails or, after a stop, takes nothing.
#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "app/shared/shared.h"
#include "platform/vxm/vxm.h"
#include "reader/reader.h"

// Read at every reading: on a cache line of its own, away from the statistics the writer
// thread keeps.
alignas(64) volatile sig_atomic_t stopRequested = 0;

namespace {

void RequestStop(int) { stopRequested = 1; }

// Waits until the monotonic time `until`; false when a stop came meanwhile.
bool WaitUntil(int64_t until) {
  timespec t{time_t(until / 1'000'000'000), long(until % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
    if (stopRequested) return false;
  return !stopRequested;
}

}  // namespace

void CatchStops(void) {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A closed terminal or ssh connection, and a consumer gone, end the run as Ctrl+C does.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

int TakeReadings(void) {
  const int64_t limitNs = int64_t(options.duration * 1e9);
  const int64_t intervalNs = int64_t(options.interval * 1e9);
  const int64_t start = Now(CLOCK_MONOTONIC);
  // The UTC of each line is the start's plus the monotonic time since, which the writer
  // works out from the reading's tick count: times that never go back within a run.
  StartWriter(Now(CLOCK_REALTIME), start);
  // Only a run paced by an interval or a duration needs the clock itself at each reading.
  const bool paced = intervalNs > 0 || limitNs > 0;

  int result = EXIT_DONE;
  int64_t now = start, next = start;
  for (uint64_t n = 0; options.count == 0 || n < options.count; ++n) {
    if (stopRequested) break;
    if (intervalNs > 0) {
      if (limitNs > 0 && next - start >= limitNs) break;
      if (next > now && !WaitUntil(next)) break;
      next = (next + intervalNs > now) ? next + intervalNs : now;
    } else if (limitNs > 0 && now - start >= limitNs) {
      break;
    }
    ViInt32 overloaded = 0;
    ViReal64 reading = 0;
    ViStatus st = vxm_read_Q(vi, &overloaded, &reading);
    const int64_t ticks = Ticks();
    if (paced) now = Now(CLOCK_MONOTONIC);
    if (st < 0) {
      ComplainStatus("показание " + std::to_string(n + 1), vi, st);
      result = EXIT_INSTRUMENT;
      break;
    }
    if (!PutReading(ticks, reading, overloaded)) break;
  }
  int written = StopWriter();
  CloseInstrument();
  if (!options.quiet) PrintSummary();
  return result != EXIT_DONE ? result : written;
}
