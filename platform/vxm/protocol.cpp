// The SCPI talk with the instrument over VISA message I/O.
#include "platform/vxm/protocol.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/visa/visa.h"

namespace vxm {
namespace {

constexpr size_t COMMAND_SIZE = 128;
// An error queue holds a bounded number of entries; stop draining after that many.
constexpr int MAX_QUEUE_ENTRIES = 32;
// Reads of an over-long answer are discarded this many times before giving up on it.
constexpr int MAX_DISCARDED_READS = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the rest of an answer that did not fit, so the next query starts clean.
void DiscardRest(ViSession vi) {
  ViUInt8 scratch[RESPONSE_SIZE];
  for (int i = 0; i < MAX_DISCARDED_READS; ++i) {
    ViUInt32 got = 0;
    if (viRead(vi, scratch, sizeof scratch, &got) != VI_SUCCESS_MAX_CNT) return;
  }
}

ViStatus ReadLine(ViSession vi, char *response, size_t size) {
  size_t total = 0;
  size_t room = size - 1;
  for (;;) {
    ViUInt32 got = 0;
    ViStatus st = viRead(vi, reinterpret_cast<ViBuf>(response + total),
                         static_cast<ViUInt32>(room - total), &got);
    if (st < 0) {
      response[0] = '\0';
      return st;
    }
    total += got;
    if (st != VI_SUCCESS_MAX_CNT) break;
    if (total >= room) {
      DiscardRest(vi);
      response[0] = '\0';
      return VI_ERROR_INV_RESPONSE;
    }
  }
  while (total > 0 && IsBlank(response[total - 1])) --total;
  response[total] = '\0';
  return VI_SUCCESS;
}

// A query that timed out is followed by a device clear, which brings a hung instrument
// back for the next call; the timeout is what gets reported, whatever the clear gives.
ViStatus Query(ViSession vi, const char *query, char *response, size_t size) {
  ViStatus st = Write(vi, query);
  if (st >= 0) st = ReadLine(vi, response, size);
  if (st < 0) response[0] = '\0';
  if (st == VI_ERROR_TMO) viClear(vi);
  return st;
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

ViStatus Ask(Session &session, const char *query, char *response, size_t size) {
  ViStatus st = Query(session.vi, query, response, size);
  if (st != VI_ERROR_TMO) return st;
  // An instrument that rejected the query queued an error and stayed silent: that error
  // explains the silence better than the timeout does.
  return CheckErrorQueue(session) == VXM_ERROR_INSTRUMENT ? VXM_ERROR_INSTRUMENT : st;
}

ViStatus AskNumber(Session &session, const char *query, double *value) {
  char response[RESPONSE_SIZE];
  ViStatus st = Ask(session, query, response, sizeof response);
  if (st < 0) return st;
  if (!ParseNumber(response, std::strlen(response), value)) {
    SetDetail(session, VI_ERROR_INV_RESPONSE, response);
    return VI_ERROR_INV_RESPONSE;
  }
  return VI_SUCCESS;
}

ViStatus AskBool(Session &session, const char *query, ViInt16 *state) {
  double value = 0;
  ViStatus st = AskNumber(session, query, &value);
  if (st < 0) return st;
  if (value != 0.0 && value != 1.0) {
    char response[32];
    FormatNumber(value, response, sizeof response);
    SetDetail(session, VI_ERROR_INV_RESPONSE, response);
    return VI_ERROR_INV_RESPONSE;
  }
  *state = static_cast<ViInt16>(value);
  return VI_SUCCESS;
}

ViStatus CheckErrorQueue(Session &session) {
  char response[RESPONSE_SIZE];
  bool found = false;
  for (int i = 0; i < MAX_QUEUE_ENTRIES; ++i) {
    ViStatus st = Query(session.vi, "SYST:ERR?", response, sizeof response);
    if (st < 0) return found ? VXM_ERROR_INSTRUMENT : st;
    const char *end = std::strchr(response, ',');
    double code = 0;
    if (!ParseNumber(response, end ? static_cast<size_t>(end - response) : std::strlen(response),
                     &code)) {
      if (found) break;
      SetDetail(session, VI_ERROR_INV_RESPONSE, response);
      return VI_ERROR_INV_RESPONSE;
    }
    if (code == 0) break;
    // The first entry is the one the command caused; later ones are its consequences.
    if (!found) SetDetail(session, VXM_ERROR_INSTRUMENT, response);
    found = true;
  }
  return found ? VXM_ERROR_INSTRUMENT : VI_SUCCESS;
}

ViStatus Command(Session &session, const char *command) {
  ViStatus st = Write(session.vi, command);
  if (st < 0) return st;
  return CheckErrorQueue(session);
}

bool ParseNumber(const char *text, size_t length, double *value) {
  const char *p = text;
  const char *end = text + length;
  while (p < end && IsBlank(*p)) ++p;
  while (end > p && IsBlank(end[-1])) --end;
  bool plus = p < end && *p == '+';
  if (plus) ++p;
  if (p == end || (plus && *p == '-')) return false;
  double parsed = 0;
  auto [stop, error] = std::from_chars(p, end, parsed);
  if (error != std::errc() || stop != end || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

void FormatNumber(double value, char *out, size_t size) {
  auto [stop, error] = std::to_chars(out, out + size - 1, value);
  *(error == std::errc() ? stop : out) = '\0';
}

}  // namespace vxm
