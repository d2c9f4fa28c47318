// Record marking over a socket: non-blocking sends and receives, and poll up to the deadline.
#include "platform/vxi11/record.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <ctime>

namespace vxi11 {
namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

// Waits until fd is ready for events or the deadline passes.
IoResult Wait(int fd, short events, int64_t deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline != NO_DEADLINE) {
      int64_t left = deadline - NowMs();
      if (left <= 0) return IoResult::TIMEOUT;
      timeout = left > 1000000 ? 1000000 : (int)left;
    }
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, timeout);
    if (n > 0) return IoResult::OK;
    if (n < 0 && errno != EINTR) return IoResult::FAILED;
  }
}

// Makes sure at least one byte is buffered.
IoResult Fill(RecordReader &r, int64_t deadline) {
  if (r.begin < r.end) return IoResult::OK;
  r.begin = r.end = 0;
  for (;;) {
    ssize_t n = recv(r.fd, r.buffer.data(), r.buffer.size(), MSG_DONTWAIT);
    if (n > 0) {
      r.end = (size_t)n;
      return IoResult::OK;
    }
    if (n == 0) return IoResult::CLOSED;
    if (errno == ECONNRESET) return IoResult::CLOSED;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return IoResult::FAILED;
    IoResult w = Wait(r.fd, POLLIN, deadline);
    if (w != IoResult::OK) return w;
  }
}

}  // namespace

void StartRecord(Encoder &e) {
  e.bytes.clear();
  e.bytes.resize(4);
}

void FinishRecord(Encoder &e) {
  uint32_t mark = LAST_FRAGMENT | (uint32_t)(e.bytes.size() - 4);
  for (int i = 0; i < 4; ++i) e.bytes[i] = uint8_t(mark >> (24 - 8 * i));
}

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int64_t DeadlineAfter(uint32_t ms) { return NowMs() + ms; }

const char *IoResultText(IoResult r) {
  switch (r) {
    case IoResult::OK: return "ok";
    case IoResult::CLOSED: return "connection closed";
    case IoResult::TIMEOUT: return "timed out";
    case IoResult::TOO_LONG: return "record too long";
    case IoResult::FAILED: return "socket error";
  }
  return "?";
}

IoResult WriteAll(int fd, const void *data, size_t size, int64_t deadline) {
  const char *at = (const char *)data;
  while (size > 0) {
    ssize_t n = send(fd, at, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      at += n;
      size -= (size_t)n;
      continue;
    }
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return IoResult::CLOSED;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return IoResult::FAILED;
    IoResult w = Wait(fd, POLLOUT, deadline);
    if (w != IoResult::OK) return w;
  }
  return IoResult::OK;
}

IoResult SendRecord(int fd, Encoder &e, int64_t deadline) {
  FinishRecord(e);
  return WriteAll(fd, e.bytes.data(), e.bytes.size(), deadline);
}

RecordReader MakeRecordReader(int fd) {
  RecordReader r;
  r.fd = fd;
  r.buffer.resize(READ_CHUNK);
  return r;
}

namespace {

// Appends the next fragment to record, which may then hold at most cap bytes.
IoResult AppendFragment(RecordReader &r, std::vector<uint8_t> &record, size_t cap, int64_t deadline, bool *last) {
  uint8_t mark[4];
  for (int i = 0; i < 4; ++i) {
    IoResult f = Fill(r, deadline);
    if (f != IoResult::OK) return f;
    mark[i] = r.buffer[r.begin++];
  }
  uint32_t word = (uint32_t)mark[0] << 24 | (uint32_t)mark[1] << 16 | (uint32_t)mark[2] << 8 | mark[3];
  size_t length = word & ~LAST_FRAGMENT;
  if (length > cap - record.size()) return IoResult::TOO_LONG;
  while (length > 0) {
    IoResult f = Fill(r, deadline);
    if (f != IoResult::OK) return f;
    size_t take = r.end - r.begin < length ? r.end - r.begin : length;
    record.insert(record.end(), r.buffer.begin() + (long)r.begin, r.buffer.begin() + (long)(r.begin + take));
    r.begin += take;
    length -= take;
  }
  *last = (word & LAST_FRAGMENT) != 0;
  return IoResult::OK;
}

}  // namespace

IoResult ReadRecord(RecordReader &r, std::vector<uint8_t> &record, size_t cap, int64_t deadline) {
  record.clear();
  for (;;) {
    bool last = false;
    IoResult f = AppendFragment(r, record, cap, deadline, &last);
    if (f != IoResult::OK || last) return f;
  }
}

IoResult ReadFragment(RecordReader &r, std::vector<uint8_t> &fragment, size_t cap, int64_t deadline, bool *last) {
  fragment.clear();
  return AppendFragment(r, fragment, cap, deadline, last);
}

}  // namespace vxi11
