// The loader's I/O trace. Each call is one line, written with a single append, so lines of
// concurrent callers or processes never interleave:
//   <pid> <monotonic s> <duration s> <function> <arguments> -> <status name> <status hex> <outputs>
// The trace never holds up or ends the program: a write that would block or fails (a full
// disk, a FIFO whose reader stops reading or has gone) ends the trace with one line on stderr,
// and what part of a line went in is taken out again. The line that ends a trace at its limit
// is its process's last.
#include "platform/visa/trace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/visa/status_names.h"

namespace trace {
namespace {

// Set once by Open (under the loader's once-only choice, which every call passes first) and
// never closed: when the trace stops, the number is pointed at /dev/null instead, so that a
// thread still writing can never write into a file that a later open got the same number for.
int fd = -1;
char shown_path[512];     // the file's name, for the messages
bool may_raise_sigpipe;   // not a regular file: a FIFO whose reader has gone raises SIGPIPE
uint64_t limit;           // DMM_VISA_TRACE_LIMIT, 0 for none
std::atomic<bool> tracing{false};
std::atomic<uint64_t> written{0};  // bytes this process has appended
std::atomic<int> appending{0};     // threads between their look at tracing and their write
long pid;                          // on every line; a forked child writes its own

// The line that ends a trace at its limit, kept from the start so that the room it takes is
// known (a pid and a limit of 20 digits fit).
char limit_line[100];
size_t limit_line_length;

void FormatLimitLine() {
  int n = std::snprintf(limit_line, sizeof limit_line,
                        "%ld # visaload: the trace reached its limit of %llu bytes; tracing stops\n", pid,
                        static_cast<unsigned long long>(limit));
  limit_line_length = n > 0 && static_cast<size_t>(n) < sizeof limit_line ? static_cast<size_t>(n) : 0;
}

// The child has only the thread that forked: no other one is writing in it.
void NoteForkedChild() {
  pid = static_cast<long>(getpid());
  appending = 0;
  FormatLimitLine();
}

// Whether this call ended the trace: of several threads that end it at once, one says so.
bool Stop() { return tracing.exchange(false); }

// Lets go of the file of an ended trace; the descriptor's number stays valid.
void Release() {
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  dup3(null, fd, O_CLOEXEC);
  close(null);
}

// A write with SIGPIPE held back in this thread: a SIGPIPE the write raises is taken from the
// pending signals, one the program had pending already stays for it.
ssize_t WriteWithoutSigpipe(const char *text, size_t size) {
  sigset_t pipe_only, before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  sigset_t pending;
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t n = write(fd, text, size);
  int error = errno;
  if (n < 0 && error == EPIPE && !was_pending) {
    const timespec now{};
    while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return n;
}

// Takes the part of a line that went into a regular file out again: the file's end is where
// the part ended unless another process has appended since (which a full disk prevents).
bool TakeBack(ssize_t part) {
  struct stat file {};
  off_t end = lseek(fd, 0, SEEK_CUR);
  return end >= part && fstat(fd, &file) == 0 && file.st_size == end && ftruncate(fd, end - part) == 0;
}

// Writes all of text or ends the trace saying why.
void Write(const char *text, size_t size) {
  ssize_t n;
  do n = may_raise_sigpipe ? WriteWithoutSigpipe(text, size) : write(fd, text, size);
  while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(size)) return;
  int error = errno;
  if (n > 0) {
    // A short write: the rest fails with the reason (a full disk, a quota), or goes in after all.
    ssize_t rest;
    do rest = write(fd, text + n, size - static_cast<size_t>(n));
    while (rest < 0 && errno == EINTR);
    if (rest == static_cast<ssize_t>(size) - n) return;
    error = rest < 0 ? errno : ENOSPC;
    if (rest > 0) n += rest;
  }
  bool taken_back = n > 0 && TakeBack(n);
  if (!Stop()) return;
  if (n > 0 && !taken_back)
    std::fprintf(stderr, "visaload: cannot write the trace file %s: only %zd of %zu bytes of a line went in; tracing stops\n",
                 shown_path, n, size);
  else if (error == EAGAIN)
    std::fprintf(stderr, "visaload: cannot write the trace file %s: its reader does not keep up; tracing stops\n",
                 shown_path);
  else
    std::fprintf(stderr, "visaload: cannot write the trace file %s: %s; tracing stops\n", shown_path,
                 std::strerror(error));
  Release();
}

// Takes room for size bytes under the limit, keeping room for the line that ends the trace.
bool Reserve(size_t size) {
  if (limit == 0) return true;
  uint64_t before = written.load(std::memory_order_relaxed);
  do {
    if (before + size + limit_line_length > limit) return false;
  } while (!written.compare_exchange_weak(before, before + size, std::memory_order_relaxed));
  return true;
}

// Appends a line, or ends the trace with one line when the line would pass the limit. A
// thread counts itself in before it looks at tracing, and the one that ends the trace waits
// for those counted in before it did, so no line of theirs follows the last.
void Append(const char *text, size_t size) {
  appending.fetch_add(1);
  if (!tracing.load()) {
    appending.fetch_sub(1);
    return;
  }
  bool room = Reserve(size);
  if (room) Write(text, size);
  appending.fetch_sub(1);
  if (room || !Stop()) return;
  while (appending.load() > 0) sched_yield();
  if (limit_line_length > 0 && limit_line_length <= limit) Write(limit_line, limit_line_length);
  Release();
}

// DMM_VISA_TRACE_LIMIT: a whole number of bytes above 0, or unset for none.
bool ReadLimit() {
  const char *text = std::getenv("DMM_VISA_TRACE_LIMIT");
  if (text == nullptr || *text == '\0') return true;
  const char *end = text + std::strlen(text);
  auto [stop, error] = std::from_chars(text, end, limit);
  if (error == std::errc() && stop == end && limit > 0) return true;
  std::fprintf(stderr, "visaload: DMM_VISA_TRACE_LIMIT must be a number of bytes above 0, not \"%s\"; no trace\n", text);
  limit = 0;
  return false;
}

struct AttrInfo {
  ViAttr attr;
  const char *name;
  enum { U8, BOOLEAN, I16, U16, U32, TEXT } type;
};
const AttrInfo kAttributes[] = {
    {VI_ATTR_RSRC_NAME, "VI_ATTR_RSRC_NAME", AttrInfo::TEXT},
    {VI_ATTR_RSRC_CLASS, "VI_ATTR_RSRC_CLASS", AttrInfo::TEXT},
    {VI_ATTR_RSRC_MANF_NAME, "VI_ATTR_RSRC_MANF_NAME", AttrInfo::TEXT},
    {VI_ATTR_TMO_VALUE, "VI_ATTR_TMO_VALUE", AttrInfo::U32},
    {VI_ATTR_RSRC_IMPL_VERSION, "VI_ATTR_RSRC_IMPL_VERSION", AttrInfo::U32},
    {VI_ATTR_RSRC_SPEC_VERSION, "VI_ATTR_RSRC_SPEC_VERSION", AttrInfo::U32},
    {VI_ATTR_MAINFRAME_LA, "VI_ATTR_MAINFRAME_LA", AttrInfo::I16},
    {VI_ATTR_VXI_LA, "VI_ATTR_VXI_LA", AttrInfo::I16},
    {VI_ATTR_SLOT, "VI_ATTR_SLOT", AttrInfo::I16},
    {VI_ATTR_MANF_ID, "VI_ATTR_MANF_ID", AttrInfo::U16},
    {VI_ATTR_MODEL_CODE, "VI_ATTR_MODEL_CODE", AttrInfo::U16},
    {VI_ATTR_RSRC_MANF_ID, "VI_ATTR_RSRC_MANF_ID", AttrInfo::U16},
    {VI_ATTR_INTF_TYPE, "VI_ATTR_INTF_TYPE", AttrInfo::U16},
    {VI_ATTR_INTF_NUM, "VI_ATTR_INTF_NUM", AttrInfo::U16},
    {VI_ATTR_TERMCHAR, "VI_ATTR_TERMCHAR", AttrInfo::U8},
    {VI_ATTR_TERMCHAR_EN, "VI_ATTR_TERMCHAR_EN", AttrInfo::BOOLEAN},
    {VI_ATTR_SEND_END_EN, "VI_ATTR_SEND_END_EN", AttrInfo::BOOLEAN},
};

const AttrInfo *FindAttribute(ViAttr attr) {
  for (const AttrInfo &a : kAttributes)
    if (a.attr == attr) return &a;
  return nullptr;
}

void Put(Line &line, const char *text, size_t size) {
  size_t room = sizeof line.text - 1 - line.length;
  if (size > room) size = room;
  std::memcpy(line.text + line.length, text, size);
  line.length += size;
}

void Quoted(Line &line, const unsigned char *bytes, size_t size) {
  Put(line, "\"", 1);
  for (size_t i = 0; i < size && i < SHOWN_BYTES; ++i) {
    unsigned char c = bytes[i];
    char piece[5];
    switch (c) {
      case '\n': Put(line, "\\n", 2); break;
      case '\r': Put(line, "\\r", 2); break;
      case '\t': Put(line, "\\t", 2); break;
      case '"': Put(line, "\\\"", 2); break;
      case '\\': Put(line, "\\\\", 2); break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          Put(line, reinterpret_cast<const char *>(&c), 1);
        } else {
          std::snprintf(piece, sizeof piece, "\\x%02X", c);
          Put(line, piece, 4);
        }
    }
  }
  Put(line, size > SHOWN_BYTES ? "\"..." : "\"", size > SHOWN_BYTES ? 4 : 1);
}

// Appends n as decimal digits, at least width of them.
void Digits(Line &line, uint64_t n, int width) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
  if (error != std::errc()) return;
  for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) Put(line, "0", 1);
  Put(line, digits, static_cast<size_t>(end - digits));
}

// " s.uuuuuu": nanoseconds as seconds with six decimals, whatever the locale's decimal sign.
void Seconds(Line &line, int64_t ns) {
  uint64_t us = static_cast<uint64_t>(ns < 0 ? 0 : ns) / 1000;
  Put(line, " ", 1);
  Digits(line, us / 1000000, 1);
  Put(line, ".", 1);
  Digits(line, us % 1000000, 6);
}

}  // namespace

void Open() {
  static bool tried = false;  // the loader asks again when its choice failed for want of memory
  if (tried) return;
  tried = true;
  const char *path = std::getenv("DMM_VISA_TRACE");
  if (path == nullptr || *path == '\0' || !ReadLimit()) return;
  pid = static_cast<long>(getpid());
  FormatLimitLine();
  if (limit > 0 && limit < limit_line_length) {
    std::fprintf(stderr, "visaload: DMM_VISA_TRACE_LIMIT of %s bytes leaves no room for the line that ends the trace (%zu bytes); no trace\n",
                 std::getenv("DMM_VISA_TRACE_LIMIT"), limit_line_length);
    return;
  }
  // Non-blocking, so that a FIFO nobody reads fails instead of holding the program.
  int opened = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (opened < 0) {
    std::fprintf(stderr, "visaload: cannot open the trace file %s: %s\n", path,
                 errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno));
    return;
  }
  struct stat file {};
  may_raise_sigpipe = fstat(opened, &file) != 0 || !S_ISREG(file.st_mode);
  std::snprintf(shown_path, sizeof shown_path, "%s", path);
  pthread_atfork(nullptr, nullptr, NoteForkedChild);
  fd = opened;
  tracing = true;
}

void NoteLibrary(const char *path) {
  if (!On()) return;
  Line line{};
  Field(line, "%ld # visaload: calls the VISA library %s\n", pid, path ? path : "(none: it could not be loaded)");
  Append(line.text, line.length);
}

void Note(const char *who, const char *text) {
  if (!On()) return;
  Line line{};
  Field(line, "%ld # %s: %s", pid, who, text);
  End(line);
}

bool On() { return tracing.load(std::memory_order_relaxed); }

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Begin(Line &line, const char *function, int64_t start) {
  line.length = 0;
  Digits(line, static_cast<uint64_t>(pid), 1);
  Seconds(line, start);
  Seconds(line, Now() - start);
  Put(line, " ", 1);
  Put(line, function, std::strlen(function));
}
void Field(Line &line, const char *format, ...) {
  char piece[512];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(piece, sizeof piece, format, ap);
  va_end(ap);
  if (n > 0) Put(line, piece, static_cast<size_t>(n) < sizeof piece ? static_cast<size_t>(n) : sizeof piece - 1);
}

void Bytes(Line &line, const char *name, const void *data, size_t size) {
  Field(line, " %s=", name);
  if (data == nullptr) {
    Put(line, "null", 4);
    return;
  }
  Quoted(line, static_cast<const unsigned char *>(data), size);
}

void Text(Line &line, const char *name, const char *text) {
  Bytes(line, name, text, text ? strnlen(text, SHOWN_BYTES + 1) : 0);
}

void Attribute(Line &line, ViAttr attr) {
  if (const AttrInfo *a = FindAttribute(attr)) Field(line, " attr=%s", a->name);
  else Field(line, " attr=0x%08X", attr);
}

void AttributeValue(Line &line, ViAttr attr, const void *value) {
  const AttrInfo *a = FindAttribute(attr);
  if (a == nullptr || value == nullptr) return;
  switch (a->type) {
    case AttrInfo::U8: Field(line, " value=%u", *static_cast<const ViUInt8 *>(value)); break;
    case AttrInfo::BOOLEAN: Field(line, " value=%u", *static_cast<const ViBoolean *>(value)); break;
    case AttrInfo::I16: Field(line, " value=%d", *static_cast<const ViInt16 *>(value)); break;
    case AttrInfo::U16: Field(line, " value=%u", *static_cast<const ViUInt16 *>(value)); break;
    case AttrInfo::U32: Field(line, " value=%u", *static_cast<const ViUInt32 *>(value)); break;
    case AttrInfo::TEXT: Text(line, "value", static_cast<const char *>(value)); break;
  }
}

void Status(Line &line, ViStatus status) {
  const char *name = visa_status_name(status);
  Field(line, " -> %s 0x%08X", name ? name : "unknown", static_cast<unsigned>(status));
}

void End(Line &line) {
  Put(line, "\n", 1);
  if (line.text[line.length - 1] != '\n') line.text[line.length - 1] = '\n';
  Append(line.text, line.length);
}

}  // namespace trace
