// The SCPI talk with the instrument: commands, queries, number parsing and the error queue.
#pragma once
#include <cstddef>
#include "platform/vxm/commands.h"
#include "platform/vxm/state.h"

namespace vxm {

constexpr size_t RESPONSE_SIZE = 256;

// Sends one command line (the line end is added).
ViStatus Write(ViSession vi, const char *command);
// Sends a query and reads its one-line answer, without the line end, into response.
ViStatus Ask(Session &session, const char *query, char *response, size_t size);
// A query whose answer is one reading (mantissa and exponent), at most limit in magnitude.
ViStatus AskReading(Session &session, const char *query, double limit, double *value);
// A query whose answer is an integer within lo..hi.
ViStatus AskInteger(Session &session, const char *query, long lo, long hi, long *value);
// A query whose answer is 0 or 1.
ViStatus AskBool(Session &session, const char *query, ViInt16 *state);
// Refuses an answer: VI_ERROR_INV_RESPONSE, with the query and the answer (quoted and
// escaped) as the session's detail.
ViStatus RefuseReply(Session &session, const char *query, const char *reply, size_t length);

// Asks the error queue; an entry becomes VXM_ERROR_INSTRUMENT with its text kept as the
// session's detail, and the rest of the queue is emptied. A timeout of a query, here or
// in Ask, is followed by a device clear and the same reading of the queue, so that no
// error is left to be blamed on a later command.
ViStatus CheckErrorQueue(Session &session);
// A setting command followed by the error-queue check.
ViStatus Command(Session &session, const char *command);

// A switch: "HEADER ON|OFF" alone, or followed by the error-queue check; and its query,
// answered 0 or 1.
ViStatus WriteSwitch(ViSession vi, const Switch &setting, bool on);
ViStatus SetSwitch(Session &session, const Switch &setting, bool on);
ViStatus AskSwitch(Session &session, const Switch &setting, ViInt16 *state);
// "HEADER VALUE" with the value locale-free, followed by the error-queue check.
ViStatus SetNumber(Session &session, const char *header, double value);

// Formats a range value for a command, locale-free.
void FormatNumber(double value, char *out, size_t size);

}  // namespace vxm
