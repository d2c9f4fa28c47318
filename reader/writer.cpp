// The writer of dmm-read: a thread of its own formats the lines, writes them, keeps the
// statistics and the plot points and shows the progress, so that the reading loop does
// nothing per reading but the driver call, one clock read and a store. Readings come in
// chunks, handed over when full or when 50 ms have passed; the writer looks for them every
// 20 ms, so lines reach the output within about 0.1 s of their reading. The reading loop
// wakes the writer only when half the chunks wait: a thread woken by another is often put
// on the waker's processor, and would take its time from the readings.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <ctime>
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
constexpr std::chrono::milliseconds WRITER_PERIOD(20);
constexpr int64_t PROGRESS_NS = 250'000'000;
constexpr size_t BUFFER_BYTES = 1 << 16;
constexpr size_t LINE_BYTES = 160;  // more than the longest line

struct Reading {
  int64_t ns;
  double value;
  int32_t overload;
};

// The readings of a chunk, field by field: the loop stores 17 bytes a reading.
struct Chunk {
  int64_t ns[CHUNK_READINGS];
  double value[CHUNK_READINGS];
  uint8_t overload[CHUNK_READINGS];
  size_t count;
};

// The writer's state: the chunks, their queues, and what the thread keeps between chunks.
struct Writer {
  Chunk chunks[CHUNKS];
  std::mutex lock;
  std::condition_variable filled;   // half the chunks wait for the writer, or the run ended
  std::condition_variable emptied;  // a chunk is free again
  std::deque<Chunk *> full;         // handed over, in order
  std::deque<Chunk *> free;         // ready for the reading loop
  bool done;                        // no more chunks come
  Chunk *filling;                   // the chunk the reading loop fills
  int64_t handedNs;                 // when the last chunk was handed over
  std::thread thread;
  int64_t startUtcNs;
  int error;                        // errno of the failed write; 0 while the output works
  std::atomic<bool> failed;         // read by the reading loop without the lock
  // The formatting.
  char buffer[BUFFER_BYTES + LINE_BYTES];
  size_t used;
  int64_t second;                   // the UTC second whose text is in secondText
  char secondText[20];              // "YYYY-MM-DDTHH:MM:SS"
  // The progress line.
  bool progress;
  bool progressShown;
  int64_t progressNs;
};

Writer *w = nullptr;

bool WriteAll(const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(outputFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      w->error = n < 0 ? errno : EIO;
      w->failed.store(true, std::memory_order_relaxed);
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

void Flush() {
  if (w->used > 0 && !w->failed) WriteAll(w->buffer, w->used);
  w->used = 0;
}

char *Digits(char *p, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
  return p + width;
}

char *Text(char *p, const char *text) {
  size_t n = std::strlen(text);
  std::memcpy(p, text, n);
  return p + n;
}

// "2026-12-18T20:16:35.123Z": UTC with milliseconds.
char *Time(char *p, int64_t ns) {
  int64_t utc = w->startUtcNs + ns;
  int64_t second = utc / 1'000'000'000;
  if (second != w->second) {
    time_t t = time_t(second);
    tm parts{};
    gmtime_r(&t, &parts);
    char *q = w->secondText;
    q = Digits(q, unsigned(parts.tm_year + 1900), 4);
    *q++ = '-';
    q = Digits(q, unsigned(parts.tm_mon + 1), 2);
    *q++ = '-';
    q = Digits(q, unsigned(parts.tm_mday), 2);
    *q++ = 'T';
    q = Digits(q, unsigned(parts.tm_hour), 2);
    *q++ = ':';
    q = Digits(q, unsigned(parts.tm_min), 2);
    *q++ = ':';
    Digits(q, unsigned(parts.tm_sec), 2);
    w->second = second;
  }
  std::memcpy(p, w->secondText, sizeof w->secondText - 1);
  p += sizeof w->secondText - 1;
  *p++ = '.';
  p = Digits(p, unsigned(utc / 1'000'000 % 1000), 3);
  *p++ = 'Z';
  return p;
}

// Seconds from the start with microseconds: "12.000652".
char *Elapsed(char *p, int64_t ns) {
  p = std::to_chars(p, p + 20, ns / 1'000'000'000).ptr;
  *p++ = '.';
  return Digits(p, unsigned(ns / 1000 % 1'000'000), 6);
}

// The value in the C locale, the shortest text that reads back as the same number.
char *Value(char *p, double value) { return std::to_chars(p, p + 32, value).ptr; }

void FormatCsv(const Reading &r) {
  char *p = w->buffer + w->used;
  p = Time(p, r.ns);
  *p++ = ',';
  p = Elapsed(p, r.ns);
  *p++ = ',';
  p = Value(p, r.value);
  *p++ = ',';
  p = Text(p, options.function->unit);
  *p++ = ',';
  *p++ = r.overload ? '1' : '0';
  *p++ = '\n';
  w->used = size_t(p - w->buffer);
}

void FormatJson(const Reading &r) {
  char *p = w->buffer + w->used;
  p = Text(p, "{\"time\":\"");
  p = Time(p, r.ns);
  p = Text(p, "\",\"elapsed\":");
  p = Elapsed(p, r.ns);
  p = Text(p, ",\"value\":");
  p = Value(p, r.value);
  p = Text(p, ",\"unit\":\"");
  p = Text(p, options.function->unit);
  p = Text(p, r.overload ? "\",\"overload\":true}\n" : "\",\"overload\":false}\n");
  w->used = size_t(p - w->buffer);
}

// The progress line: readings, rate, and the time left when the run has an end.
void ShowProgress(int64_t ns) {
  double seconds = double(ns) / 1e9;
  double rate = seconds > 0 ? double(stats.count) / seconds : 0;
  std::string line = "\r\033[Kпоказаний: " + std::to_string(stats.count) + ", " +
                     RateText(rate) + " в секунду";
  double left = -1;
  if (options.count > 0 && rate > 0) left = double(options.count - stats.count) / rate;
  if (options.duration > 0) left = options.duration - seconds;
  if (left >= 0) line += ", осталось " + FixedNumberText(left, 1) + " с";
  Say(line);
  w->progressShown = true;
}

void Take(const Chunk &c) {
  void (*format)(const Reading &) = options.format == FORMAT_CSV ? FormatCsv : FormatJson;
  for (size_t i = 0; i < c.count; ++i) {
    const Reading r{c.ns[i], c.value[i], c.overload[i]};
    if (!w->failed) {
      format(r);
      if (w->used >= BUFFER_BYTES) Flush();
    }
    CountReading(r.ns, r.value, r.overload);
    if (options.plot != nullptr && !r.overload) KeepPlotPoint(double(r.ns) / 1e9, r.value);
  }
  Flush();
  if (w->progress && c.count > 0) {
    int64_t last = c.ns[c.count - 1];
    if (last - w->progressNs >= PROGRESS_NS) {
      w->progressNs = last;
      ShowProgress(last);
    }
  }
}

void WriterLoop() {
  if (options.format == FORMAT_CSV && outputNeedsHeader) {
    w->used = size_t(Text(w->buffer, "time,elapsed,value,unit,overload\n") - w->buffer);
    Flush();
  }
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
    if (w->done) break;
    w->filled.wait_for(g, WRITER_PERIOD, [] { return w->done || w->full.size() >= CHUNKS / 2; });
  }
}

void HandOver(int64_t ns) {
  std::unique_lock<std::mutex> g(w->lock);
  w->full.push_back(w->filling);
  if (w->full.size() >= CHUNKS / 2) w->filled.notify_one();
  w->emptied.wait(g, [] { return !w->free.empty(); });
  w->filling = w->free.front();
  w->free.pop_front();
  w->handedNs = ns;
}

}  // namespace

void StartWriter(int64_t startUtcNs) {
  w = new Writer();
  for (Chunk &c : w->chunks) w->free.push_back(&c);
  w->filling = w->free.front();
  w->free.pop_front();
  w->startUtcNs = startUtcNs;
  w->second = -1;
  w->progress = isatty(STDERR_FILENO) == 1;
  stats = RunStats{};
  // The signals stay with the reading loop, which stops on them.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  w->thread = std::thread(WriterLoop);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool PutReading(int64_t ns, double value, int32_t overload) {
  Chunk *c = w->filling;
  size_t i = c->count++;
  c->ns[i] = ns;
  c->value[i] = value;
  c->overload[i] = overload != 0;
  if (c->count == CHUNK_READINGS || ns - w->handedNs >= HANDOVER_NS) {
    HandOver(ns);
    return !WriterFailed();
  }
  return true;
}

bool WriterFailed(void) { return w->failed.load(std::memory_order_relaxed); }

int StopWriter(void) {
  {
    std::lock_guard<std::mutex> g(w->lock);
    if (w->filling->count > 0) w->full.push_back(w->filling);
    w->done = true;
    w->filled.notify_one();
  }
  w->thread.join();
  if (w->progressShown) Say("\r\033[K");
  int result = EXIT_DONE;
  if (w->failed) {
    Complain(std::string("запись показаний не удалась: ") + std::strerror(w->error));
    result = EXIT_INSTRUMENT;
  }
  delete w;
  w = nullptr;
  return result;
}
