// The SCPI talk with the instrument over VISA message I/O, and the recovery after a
// timeout that keeps every error with the command that caused it.
#include "platform/vxm/protocol.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/visa/visa.h"
#include "platform/vxm/commands.h"
#include "platform/vxm/replies.h"

namespace vxm {
namespace {

constexpr size_t COMMAND_SIZE = 128;
// An error queue holds a bounded number of entries; stop draining after that many.
constexpr int MAX_QUEUE_ENTRIES = 32;
// Reads of an over-long answer are discarded this many times before giving up on it.
constexpr int MAX_DISCARDED_READS = 64;
// How much of a refused answer its message quotes, escapes included.
constexpr size_t QUOTED_CHARS = 80;

bool IsLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the rest of an answer that did not fit, so the next query starts clean.
void DiscardRest(ViSession vi) {
  ViUInt8 scratch[RESPONSE_SIZE];
  for (int i = 0; i < MAX_DISCARDED_READS; ++i) {
    ViUInt32 got = 0;
    if (viRead(vi, scratch, sizeof scratch, &got) != VI_SUCCESS_MAX_CNT) return;
  }
}

// Reads one answer; *overLong is set when it did not fit the buffer.
ViStatus ReadLine(ViSession vi, char *response, size_t size, size_t *length, bool *overLong) {
  size_t total = 0;
  size_t room = size - 1;
  *length = 0;
  *overLong = false;
  for (;;) {
    ViUInt32 got = 0;
    ViStatus st = viRead(vi, reinterpret_cast<ViBuf>(response + total),
                         static_cast<ViUInt32>(room - total), &got);
    if (st < 0) {
      response[0] = '\0';
      return st;
    }
    total += got < room - total ? got : room - total;
    if (st != VI_SUCCESS_MAX_CNT) break;
    if (got == 0) {
      // A library that keeps saying "more" without giving any would hold the caller for good.
      response[0] = '\0';
      return VI_ERROR_IO;
    }
    if (total >= room) {
      DiscardRest(vi);
      response[0] = '\0';
      *overLong = true;
      return VI_ERROR_INV_RESPONSE;
    }
  }
  while (total > 0 && IsLineEnd(response[total - 1])) --total;
  response[total] = '\0';
  *length = total;
  return VI_SUCCESS;
}

// Writes reply into out as a quoted, escaped text of at most QUOTED_CHARS characters
// between the quotes, cut with "..." when it is longer.
void Quote(const char *reply, size_t length, char *out, size_t size) {
  size_t n = 0;
  auto put = [&](const char *text) {
    for (; *text && n + 1 < size; ++text) out[n++] = *text;
  };
  put("\"");
  size_t shown = 0;
  size_t i = 0;
  for (; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(reply[i]);
    char piece[5] = {static_cast<char>(c), '\0'};
    if (c == '"' || c == '\\') std::snprintf(piece, sizeof piece, "\\%c", c);
    else if (c < 0x20 || c > 0x7E) std::snprintf(piece, sizeof piece, "\\x%02X", c);
    if (shown + std::strlen(piece) > QUOTED_CHARS) break;
    shown += std::strlen(piece);
    put(piece);
  }
  put(i < length ? "...\"" : "\"");
  out[n] = '\0';
}

// Sends a query and reads its whole answer, which must be printable; a timeout is followed
// by a device clear, which brings a hung instrument back for the next call.
ViStatus Query(Session &session, const char *query, char *response, size_t size) {
  ViStatus st = Write(session.vi, query);
  size_t length = 0;
  bool overLong = false;
  if (st >= 0) st = ReadLine(session.vi, response, size, &length, &overLong);
  if (st == VI_ERROR_TMO) viClear(session.vi);
  if (overLong) {
    char detail[sizeof session.detail];
    std::snprintf(detail, sizeof detail, "на запрос %s получен ответ длиннее %zu байт", query, size - 1);
    SetDetail(session, VI_ERROR_INV_RESPONSE, detail);
  } else if (st >= 0 && (length == 0 || !IsPrintable(response, length))) {
    st = RefuseReply(session, query, response, length);
  }
  if (st < 0) response[0] = '\0';
  return st;
}

// Reads the error queue until it reports no error. The first entry found is kept in
// first (empty: none yet); a failed read ends it with that status.
ViStatus ReadErrorQueue(Session &session, char (&first)[RESPONSE_SIZE]) {
  char response[RESPONSE_SIZE];
  for (int i = 0; i < MAX_QUEUE_ENTRIES; ++i) {
    ViStatus st = Query(session, scpi::ERROR_QUEUE, response, sizeof response);
    if (st < 0) return st;
    long code = 0;
    if (!ParseErrorEntry(response, &code)) return RefuseReply(session, scpi::ERROR_QUEUE, response, std::strlen(response));
    if (code == 0) return VI_SUCCESS;
    if (first[0] == '\0') std::snprintf(first, sizeof first, "%s", response);
  }
  return VI_SUCCESS;
}

// What the error queue says about the call it was read for: the first entry is the one
// that call caused, later ones are its consequences.
ViStatus Judge(Session &session, ViStatus failure, const char (&first)[RESPONSE_SIZE]) {
  if (first[0] == '\0') return failure;
  SetDetail(session, VXM_ERROR_INSTRUMENT, first);
  return VXM_ERROR_INSTRUMENT;
}

// After a timeout and the device clear: whatever the instrument queued belongs to the call
// that timed out, so it is read now and reported with that call, never with a later one.
// A queue that cannot be read is emptied unread.
ViStatus Recover(Session &session, ViStatus timeout, char (&first)[RESPONSE_SIZE]) {
  if (ReadErrorQueue(session, first) < 0) Write(session.vi, scpi::CLEAR_STATUS);
  return Judge(session, timeout, first);
}

}  // namespace

ViStatus Write(ViSession vi, const char *command) {
  char line[COMMAND_SIZE];
  int length = std::snprintf(line, sizeof line, "%s\n", command);
  if (length < 0 || static_cast<size_t>(length) >= sizeof line) return VI_ERROR_INV_PARAMETER;
  ViUInt32 sent = 0;
  ViStatus st = viWrite(vi, reinterpret_cast<ViConstBuf>(line), static_cast<ViUInt32>(length),
                        &sent);
  if (st < 0) return st;
  return sent == static_cast<ViUInt32>(length) ? VI_SUCCESS : VI_ERROR_IO;
}

ViStatus RefuseReply(Session &session, const char *query, const char *reply, size_t length) {
  char quoted[QUOTED_CHARS + 8];
  Quote(reply, length, quoted, sizeof quoted);
  char detail[sizeof session.detail];
  std::snprintf(detail, sizeof detail, "на запрос %s получено %s", query, quoted);
  SetDetail(session, VI_ERROR_INV_RESPONSE, detail);
  return VI_ERROR_INV_RESPONSE;
}

ViStatus Ask(Session &session, const char *query, char *response, size_t size) {
  ViStatus st = Query(session, query, response, size);
  // An instrument that rejected the query queued an error and stayed silent: that error
  // explains the silence better than the timeout does.
  if (st != VI_ERROR_TMO) return st;
  char first[RESPONSE_SIZE] = "";
  return Recover(session, st, first);
}

ViStatus AskReading(Session &session, const char *query, double limit, double *value) {
  char response[RESPONSE_SIZE];
  ViStatus st = Ask(session, query, response, sizeof response);
  if (st < 0) return st;
  double parsed = 0;
  if (!ParseReading(response, std::strlen(response), &parsed) || std::fabs(parsed) > limit)
    return RefuseReply(session, query, response, std::strlen(response));
  *value = parsed;
  return VI_SUCCESS;
}

ViStatus AskInteger(Session &session, const char *query, long lo, long hi, long *value) {
  char response[RESPONSE_SIZE];
  ViStatus st = Ask(session, query, response, sizeof response);
  if (st < 0) return st;
  if (!ParseInteger(response, std::strlen(response), lo, hi, value))
    return RefuseReply(session, query, response, std::strlen(response));
  return VI_SUCCESS;
}

ViStatus AskBool(Session &session, const char *query, ViInt16 *state) {
  long value = 0;
  ViStatus st = AskInteger(session, query, 0, 1, &value);
  if (st < 0) return st;
  *state = static_cast<ViInt16>(value);
  return VI_SUCCESS;
}

ViStatus CheckErrorQueue(Session &session) {
  char first[RESPONSE_SIZE] = "";
  ViStatus st = ReadErrorQueue(session, first);
  if (st == VI_ERROR_TMO) return Recover(session, st, first);
  // Entries left behind an answer that does not parse would be blamed on a later command.
  if (st < 0) Write(session.vi, scpi::CLEAR_STATUS);
  return Judge(session, st < 0 ? st : VI_SUCCESS, first);
}

ViStatus Command(Session &session, const char *command) {
  ViStatus st = Write(session.vi, command);
  if (st < 0) return st;
  return CheckErrorQueue(session);
}

ViStatus WriteSwitch(ViSession vi, const Switch &setting, bool on) {
  char command[COMMAND_SIZE];
  std::snprintf(command, sizeof command, "%s %s", setting.header, on ? "ON" : "OFF");
  return Write(vi, command);
}

ViStatus SetSwitch(Session &session, const Switch &setting, bool on) {
  ViStatus st = WriteSwitch(session.vi, setting, on);
  if (st < 0) return st;
  return CheckErrorQueue(session);
}

ViStatus AskSwitch(Session &session, const Switch &setting, ViInt16 *state) {
  return AskBool(session, setting.query, state);
}

ViStatus SetNumber(Session &session, const char *header, double value) {
  char number[32];
  FormatNumber(value, number, sizeof number);
  char command[COMMAND_SIZE];
  std::snprintf(command, sizeof command, "%s %s", header, number);
  return Command(session, command);
}

void FormatNumber(double value, char *out, size_t size) {
  auto [stop, error] = std::to_chars(out, out + size - 1, value);
  *(error == std::errc() ? stop : out) = '\0';
}

}  // namespace vxm
