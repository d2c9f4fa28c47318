// The loader's I/O trace. Each call is one line, written with a single append, so lines of
// concurrent callers or processes never interleave:
//   <monotonic s> <duration s> <function> <arguments> -> <status name> <status hex> <outputs>
#include "platform/visa/trace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/visa/status_names.h"

namespace trace {
namespace {

int fd = -1;

// A trace that cannot be written says so once and stops; the VISA call itself goes on.
void Append(const char *text, size_t size) {
  if (write(fd, text, size) >= 0) return;
  std::fprintf(stderr, "visaload: cannot write the trace file: %s; tracing stops\n", std::strerror(errno));
  close(fd);
  fd = -1;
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

}  // namespace

void Open() {
  const char *path = std::getenv("DMM_VISA_TRACE");
  if (path == nullptr || *path == '\0') return;
  // Non-blocking, so that a FIFO nobody reads fails instead of holding the program.
  int opened = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (opened < 0) {
    std::fprintf(stderr, "visaload: cannot open the trace file %s: %s\n", path, std::strerror(errno));
    return;
  }
  fcntl(opened, F_SETFL, O_APPEND);
  fd = opened;
}

void NoteLibrary(const char *path) {
  if (fd < 0) return;
  Line line{};
  Field(line, "# visaload: process %ld calls the VISA library %s\n", static_cast<long>(getpid()),
        path ? path : "(none: it could not be loaded)");
  Append(line.text, line.length);
}

bool On() { return fd >= 0; }

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Begin(Line &line, const char *function, double start) {
  line.length = 0;
  Field(line, "%.6f %.6f %s", start, Now() - start, function);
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
  if (fd >= 0) Append(line.text, line.length);
}

}  // namespace trace
