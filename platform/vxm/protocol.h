// The SCPI talk with the instrument: commands, queries, number parsing and the error queue.
#pragma once
#include <cstddef>
#include "platform/vxm/sessions.h"

namespace vxm {

constexpr size_t RESPONSE_SIZE = 256;

// Sends one command line (the line end is added).
ViStatus Write(ViSession vi, const char *command);
// Sends a query and reads its one-line answer, without the line end, into response.
ViStatus Ask(Session &session, const char *query, char *response, size_t size);
// A query whose answer is one number.
ViStatus AskNumber(Session &session, const char *query, double *value);
// A query whose answer is 0 or 1.
ViStatus AskBool(Session &session, const char *query, ViInt16 *state);

// Asks the error queue; an entry becomes VXM_ERROR_INSTRUMENT with its text kept as the
// session's detail, and the rest of the queue is emptied.
ViStatus CheckErrorQueue(Session &session);
// A setting command followed by the error-queue check.
ViStatus Command(Session &session, const char *command);

// Parses a whole SCPI number (leading '+' allowed, surrounding blanks ignored), locale-free.
bool ParseNumber(const char *text, size_t length, double *value);
// Formats a range value for a command, locale-free.
void FormatNumber(double value, char *out, size_t size);

}  // namespace vxm
