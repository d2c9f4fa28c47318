// The writer of dmm-read: a thread of its own formats the lines, writes them, keeps the
// statistics and the plot points of the lines written and shows the progress, so that the
// reading loop does nothing per reading but the driver call, one clock read and a store.
// Readings come in chunks, handed over when full or when 50 ms have passed; the writer
// looks for them every 2 ms, so lines reach the output within about 0.1 s of their
// reading. The reading loop wakes the writer only when half the chunks wait: a thread woken
// by another is often put on the waker's processor, and would take its time from the
// readings.
//
// Only whole lines reach the output: a file is cut back to its last whole line when a
// write fails, and anything else is written a few whole lines at a time (a pipe takes
// such a write whole or not at all), each after poll() says it can be, so that a stop can
// give up on an output that takes nothing.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "reader/reader.h"

namespace {

// A chunk small enough to stay in the cache of the reading loop's core; enough of them
// (1.1 MB, 65536 readings) that a writer kept off the processor for a while on a busy
// machine does not hold up the readings.
constexpr size_t CHUNK_READINGS = 1024;
constexpr int CHUNKS = 64;
constexpr int64_t HANDOVER_NS = 50'000'000;
constexpr std::chrono::milliseconds WRITER_PERIOD(2);
constexpr std::chrono::milliseconds STOP_CHECK(10);  // how often a waiting loop looks for a stop
constexpr std::chrono::milliseconds STOP_GRACE(500);  // what a stopped run still gives the output
constexpr std::chrono::milliseconds GIVE_UP(200);     // how long a given-up writer may take to end
constexpr int64_t PROGRESS_NS = 250'000'000;
constexpr size_t BUFFER_BYTES = 1 << 16;
constexpr size_t LINE_BYTES = 160;  // more than the longest line, or the CSV header
constexpr size_t BUFFER_LINES = BUFFER_BYTES / 32;  // lines of the buffer at most

// A tick count and the monotonic clock's time from the start, read one after the other.
struct Anchor {
  int64_t ticks, ns;
};

// The readings of a chunk, field by field: the loop stores 17 bytes a reading. Their tick
// counts lie between the chunk's two anchors.
struct Chunk {
  int64_t ticks[CHUNK_READINGS];
  double value[CHUNK_READINGS];
  uint8_t overload[CHUNK_READINGS];
  size_t count;
  Anchor first, last;
};

// A line in the buffer: its reading, counted once the line is written, and where it ends.
struct Line {
  int64_t ns;
  double value;
  bool overload;
  size_t end;
};

// The writer's state: the chunks, their queues, and what the thread keeps between chunks.
struct Writer {
  Chunk chunks[CHUNKS];
  // What the reading loop looks at for each reading, on cache lines of its own: a line the
  // writer thread wrote too would travel between their processors at every reading.
  struct alignas(64) {
    Chunk *filling;                 // the chunk the reading loop fills
    Anchor handed;                  // when the last chunk was handed over
    int64_t handoverTicks;          // ticks in HANDOVER_NS, as the last chunk measured them
  } loop;
  alignas(64) std::mutex lock;
  std::condition_variable filled;   // half the chunks wait for the writer, or the run ended
  std::condition_variable emptied;  // a chunk is free again, or the writer ended
  std::deque<Chunk *> full;         // handed over, in order
  std::deque<Chunk *> free;         // ready for the reading loop
  bool done;                        // no more chunks come
  bool ended;                       // the thread has finished
  int64_t startNs;                  // the monotonic clock at the start
  uint64_t taken;                   // readings handed over
  std::thread thread;
  int error;                        // errno of the failed write; 0 while the output works
  std::atomic<bool> failed;         // read by the reading loop without the lock
  // Giving up: set under countLock, after which the thread counts nothing more.
  std::mutex countLock;
  std::atomic<bool> abandoned;
  int wake[2];                      // a byte in wake[1] ends the thread's wait for the output
  // The output, the writer thread's alone.
  alignas(64) bool regular;         // a regular file, cut back to whole lines on failure
  bool header;                      // the CSV header goes before the first line
  int64_t lastNs;                   // the time of the last line formatted
  char buffer[BUFFER_BYTES + 2 * LINE_BYTES];
  size_t used;
  Line lines[BUFFER_LINES + 1];
  size_t lineCount;
  // The progress line.
  bool progress;
  int64_t progressNs;
};

Writer *w = nullptr;

// Counts the lines of the buffer that end within its first `written` bytes, from line
// *counted on; false once the writer has been given up.
bool CountWritten(size_t written, size_t *counted) {
  std::lock_guard<std::mutex> g(w->countLock);
  if (w->abandoned) return false;
  for (; *counted < w->lineCount && w->lines[*counted].end <= written; ++*counted) {
    const Line &l = w->lines[*counted];
    CountReading(l.ns, l.value, l.overload);
    if (options.plot != nullptr && !l.overload) KeepPlotPoint(double(l.ns) / 1e9, l.value);
  }
  return true;
}

// Waits until the output takes a write; false when the writer is given up meanwhile.
bool WaitForOutput() {
  pollfd fds[2] = {{outputFd, POLLOUT, 0}, {w->wake[0], POLLIN, 0}};
  while (poll(fds, 2, -1) < 0)
    if (errno != EINTR) return true;  // left to the write to report
  return fds[1].revents == 0;
}

// The bytes to write from `from` on: for an output that is not a regular file, whole lines
// up to PIPE_BUF bytes, which a pipe takes at once or not at all.
size_t Piece(size_t from) {
  if (w->regular) return w->used - from;
  size_t i = 0;
  while (i < w->lineCount && w->lines[i].end <= from) ++i;
  size_t end = w->lines[i].end;
  for (++i; i < w->lineCount && w->lines[i].end - from <= PIPE_BUF; ++i) end = w->lines[i].end;
  return end - from;
}

// A regular file that took part of a line keeps only its whole lines.
void CutToWholeLines(size_t written, size_t counted) {
  size_t whole = counted > 0 ? w->lines[counted - 1].end : 0;
  if (!w->regular || written == whole) return;
  off_t at = lseek(outputFd, 0, SEEK_CUR);
  if (at < 0 || ftruncate(outputFd, at - off_t(written - whole)) != 0)
    Complain(std::string("не удалось отрезать неполную строку: ") + std::strerror(errno));
}

void Flush() {
  size_t written = 0, counted = 0;
  while (written < w->used && !w->failed) {
    if (!w->regular && !WaitForOutput()) break;
    ssize_t n = write(outputFd, w->buffer + written, Piece(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      w->error = n < 0 ? errno : EIO;
      w->failed.store(true, std::memory_order_relaxed);
      CutToWholeLines(written, counted);
      break;
    }
    written += size_t(n);
    if (!CountWritten(written, &counted)) break;
  }
  w->used = 0;
  w->lineCount = 0;
}

void ShowProgress(int64_t ns) {
  double seconds = double(ns) / 1e9;
  double rate = seconds > 0 ? double(stats.count) / seconds : 0;
  std::string line = "показаний: " + std::to_string(stats.count) + ", " + RateText(rate) + " в секунду";
  double left = -1;
  if (options.count > 0 && rate > 0) left = double(options.count - stats.count) / rate;
  if (options.duration > 0) left = options.duration - seconds;
  if (left >= 0) line += ", осталось " + FixedNumberText(left, 1) + " с";
  ShowProgressLine(line);
}

Anchor AnchorNow() {
  int64_t ticks = Ticks();
  return Anchor{ticks, Now(CLOCK_MONOTONIC) - w->startNs};
}

// The reading's time from the start: its ticks placed between the chunk's anchors.
int64_t ReadingNs(const Chunk &c, int64_t ticks) {
  const int64_t span = c.last.ticks - c.first.ticks;
  if (span <= 0) return c.first.ns;
  const __int128 part = __int128(ticks - c.first.ticks) * (c.last.ns - c.first.ns) / span;
  return c.first.ns + std::clamp<int64_t>(int64_t(part), 0, c.last.ns - c.first.ns);
}

void Take(const Chunk &c) {
  for (size_t i = 0; i < c.count && !w->failed && !w->abandoned; ++i) {
    // Never before the line before, even where the processors' counters disagree.
    const int64_t ns = w->lastNs = std::max(w->lastNs, ReadingNs(c, c.ticks[i]));
    char *p = w->buffer + w->used;
    if (w->header) {
      std::memcpy(p, CSV_HEADER, sizeof CSV_HEADER - 1);
      p += sizeof CSV_HEADER - 1;
      w->header = false;
    }
    p = FormatLine(p, ns, c.value[i], c.overload[i] != 0);
    w->used = size_t(p - w->buffer);
    w->lines[w->lineCount++] = Line{ns, c.value[i], c.overload[i] != 0, w->used};
    if (w->used >= BUFFER_BYTES || w->lineCount == BUFFER_LINES) Flush();
  }
  Flush();
  if (w->progress && c.count > 0 && stats.count > 0 && stats.lastNs - w->progressNs >= PROGRESS_NS) {
    w->progressNs = stats.lastNs;
    ShowProgress(stats.lastNs);
  }
}

void WriterLoop() {
  std::unique_lock<std::mutex> g(w->lock);
  for (;;) {
    while (!w->full.empty()) {
      Chunk *c = w->full.front();
      w->full.pop_front();
      g.unlock();
      Take(*c);
      c->count = 0;
      g.lock();
      w->free.push_back(c);
      w->emptied.notify_one();
    }
    if (w->done || w->abandoned) break;
    w->filled.wait_for(g, WRITER_PERIOD, [] { return w->done || w->full.size() >= CHUNKS / 2; });
  }
  w->ended = true;
  w->emptied.notify_all();
}

// Hands the filled chunk over and takes a free one; false when a stop came while the
// writer had none free.
bool HandOver() {
  const Anchor now = AnchorNow();
  w->loop.filling->last = now;
  if (now.ns > w->loop.handed.ns && now.ticks > w->loop.handed.ticks)
    w->loop.handoverTicks = std::max<int64_t>(
        1, int64_t(double(now.ticks - w->loop.handed.ticks) * HANDOVER_NS / double(now.ns - w->loop.handed.ns)));
  std::unique_lock<std::mutex> g(w->lock);
  w->taken += w->loop.filling->count;
  w->full.push_back(w->loop.filling);
  w->loop.filling = nullptr;
  if (w->full.size() >= CHUNKS / 2) w->filled.notify_one();
  while (!w->emptied.wait_for(g, STOP_CHECK, [] { return !w->free.empty(); }))
    if (stopRequested || w->ended) return false;
  w->loop.filling = w->free.front();
  w->free.pop_front();
  w->loop.filling->first = w->loop.handed = now;
  return true;
}

// Whether the output is one whose lines stay out of the progress line's way: not the
// terminal the progress would be shown on.
bool ProgressWanted() {
  if (options.quiet || isatty(STDERR_FILENO) != 1 || isatty(outputFd) == 1) return false;
  return true;
}

}  // namespace

void StartWriter(int64_t startUtcNs, int64_t startNs) {
  w = new Writer();
  for (Chunk &c : w->chunks) w->free.push_back(&c);
  w->loop.filling = w->free.front();
  w->free.pop_front();
  w->startNs = startNs;
  w->loop.filling->first = w->loop.handed = AnchorNow();
  w->loop.handoverTicks = HANDOVER_NS;  // a guess of a tick a nanosecond until a chunk measures it
  StartLines(startUtcNs);
  struct stat st {};
  w->regular = fstat(outputFd, &st) == 0 && S_ISREG(st.st_mode);
  w->header = options.format == FORMAT_CSV && outputNeedsHeader;
  w->progress = ProgressWanted();
  if (pipe2(w->wake, O_CLOEXEC) != 0) w->wake[0] = w->wake[1] = -1;
  stats = RunStats{};
  // The signals stay with the reading loop, which stops on them.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  w->thread = std::thread(WriterLoop);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool PutReading(int64_t ticks, double value, int32_t overload) {
  Chunk *c = w->loop.filling;
  size_t i = c->count++;
  c->ticks[i] = ticks;
  c->value[i] = value;
  c->overload[i] = overload != 0;
  if (c->count == CHUNK_READINGS || ticks - w->loop.handed.ticks >= w->loop.handoverTicks)
    return HandOver() && !WriterFailed();
  return true;
}

bool WriterFailed(void) { return w->failed.load(std::memory_order_relaxed); }

int StopWriter(void) {
  const Anchor end = AnchorNow();
  std::unique_lock<std::mutex> g(w->lock);
  if (w->loop.filling != nullptr) {
    w->loop.filling->last = end;
    w->taken += w->loop.filling->count;
    if (w->loop.filling->count > 0) w->full.push_back(w->loop.filling);
  }
  w->done = true;
  w->filled.notify_one();
  // The lines taken are all written however long the output takes, unless a stop comes:
  // then the output gets a little longer, and what it has not taken by then is lost.
  std::chrono::steady_clock::time_point deadline{};
  while (!w->emptied.wait_for(g, STOP_CHECK, [] { return w->ended; })) {
    if (!stopRequested) continue;
    auto now = std::chrono::steady_clock::now();
    if (deadline == std::chrono::steady_clock::time_point{}) deadline = now + STOP_GRACE;
    if (now >= deadline) break;
  }
  if (!w->ended) {
    {
      std::lock_guard<std::mutex> c(w->countLock);
      w->abandoned = true;
    }
    char byte = 0;
    ssize_t sent = write(w->wake[1], &byte, 1);
    static_cast<void>(sent);  // the thread is given up whether or not it wakes
    w->emptied.wait_for(g, GIVE_UP, [] { return w->ended; });
  }
  const bool ended = w->ended;
  g.unlock();
  // A thread stuck in a write that never returns is left to the end of the process.
  if (ended) w->thread.join();
  else w->thread.detach();

  ClearProgressLine();
  {
    std::lock_guard<std::mutex> c(w->countLock);
    stats.lost = w->taken - stats.count;
  }
  int result = EXIT_DONE;
  // A consumer that went away (a closed pipe) took what it wanted: no failure.
  if (w->failed && w->error != EPIPE) {
    Complain(std::string("запись показаний не удалась: ") + std::strerror(w->error));
    result = EXIT_INSTRUMENT;
  }
  if (ended) {
    close(w->wake[0]);
    close(w->wake[1]);
    delete w;
  }
  w = nullptr;
  return result;
}
