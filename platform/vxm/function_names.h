// The name of a measurement function in a CONFigure? answer, as SCPI lets an instrument
// spell it, reduced to the one form the model rows and the command set use.
#pragma once
#include <cstddef>

namespace vxm {

// Room for the longest canonical name ("VOLT:AC:RAT" and a little over).
constexpr size_t FUNCTION_NAME_SIZE = 16;

// Writes into canonical the short upper-case form of name ("VOLT", "VOLT:AC", "VOLT:RAT",
// "CURR", "FREQ", ...): each mnemonic short or long, in any case, and the optional :DC
// left out. False when name is not a function followed by an optional AC or DC and an
// optional RATio.
bool CanonicalFunctionName(const char *name, size_t length, char (&canonical)[FUNCTION_NAME_SIZE]);

}  // namespace vxm
