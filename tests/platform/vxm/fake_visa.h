// A VISA of the driver's tests and fuzz targets: one instrument whose answers the test
// scripts, query by query, beneath the real driver.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>
#include "platform/visa/visatype.h"

namespace fakevisa {

constexpr const char *DESCRIPTOR = "VXI0::1::INSTR";

// What the instrument gives to a query: the bytes a read gets (line end included), or
// silence, which the read reports as a timeout.
struct Answer {
  std::string bytes;
  bool silent = false;
};
inline Answer Silence() { return {"", true}; }

// Back to a good VK-9 of firmware 1.0 in DC volts, auto range, with an empty error queue.
void Reset();
// The answers the next calls of query get, in turn; then the good ones again.
void Script(const std::string &query, std::vector<Answer> answers);
// Every answer from fn (for the fuzz target); scripted answers no longer apply.
void AnswerWith(std::function<Answer(const std::string &query)> fn);
// The session number the next viOpen gives with VI_SUCCESS (VI_NULL: a faulty library's).
void OpenAs(ViSession vi);
// The named VISA functions ("viWrite", ...) throw this from now on, as a VISA library
// written in C++ might.
void ThrowFrom(std::vector<std::string> functions, std::exception_ptr exception);
// Whether the instrument's session is open for VISA.
bool IsOpen();
// Everything the driver sent, one line per write without its line end, and "viClear".
const std::vector<std::string> &Sent();

}  // namespace fakevisa
