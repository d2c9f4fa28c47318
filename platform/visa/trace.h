// The loader's I/O trace: with DMM_VISA_TRACE=FILE, one line per VISA call appended to FILE
// (at most DMM_VISA_TRACE_LIMIT bytes of them, when that is set).
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/visa/visa.h"

namespace trace {

// The most bytes of a buffer or string a line shows; longer ones end in "...".
constexpr size_t SHOWN_BYTES = 128;

// Opens the file DMM_VISA_TRACE names, if any, once; a file that cannot be opened, or a
// limit that is no number of bytes, is one line on stderr and no trace.
void Open();
// Notes in the trace which library the calls go to (nullptr: none could be loaded).
void NoteLibrary(const char *path);
// One line "PID # who: text", a note of one of our VISA libraries about what it does.
void Note(const char *who, const char *text);
// The loader exports Note under this name, so that a VISA library of ours that it loaded
// writes its notes through the loader's trace: one file, one limit, one set of messages.
using SharedNote = void (*)(const char *who, const char *text);
constexpr const char *SHARED_NOTE = "visaload_trace_note";
bool On();
// Nanoseconds of the monotonic clock.
int64_t Now();

// One line being written: the process, the call's name and timing first, then its fields.
struct Line {
  char text[2048];
  size_t length;
};
void Begin(Line &line, const char *function, int64_t start);
// Integer fields only: a printf conversion of a floating-point number follows the locale.
void Field(Line &line, const char *format, ...) __attribute__((format(printf, 2, 3)));
// name="escaped bytes", cut at SHOWN_BYTES.
void Bytes(Line &line, const char *name, const void *data, size_t size);
// name="escaped text" of a NUL-terminated string, or name=null.
void Text(Line &line, const char *name, const char *text);
void Attribute(Line &line, ViAttr attr);
// The value of an attribute as viGetAttribute wrote it, when its type is known.
void AttributeValue(Line &line, ViAttr attr, const void *value);
// "-> NAME 0xHEX": the status the call returned; the outputs follow it.
void Status(Line &line, ViStatus status);
// Appends the line to the trace in one write.
void End(Line &line);

}  // namespace trace
