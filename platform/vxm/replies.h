// The grammar of the instrument's answers: each parser takes one whole answer (without
// its line end) and accepts it only when every character of it fits.
#pragma once
#include <cstddef>
#include "platform/vxm/vxm.h"

namespace vxm {

// Whether an answer holds only printable 7-bit characters, as every SCPI answer does.
bool IsPrintable(const char *text, size_t length);

// A whole SCPI number (leading '+' allowed, surrounding blanks ignored), finite, locale-free.
bool ParseNumber(const char *text, size_t length, double *value);
// A reading: a signed mantissa of one digit, a point and any number of digits, then an
// exponent of a sign and two digits ("+1.23456700E+03"); surrounding blanks ignored.
bool ParseReading(const char *text, size_t length, double *value);
// A whole number that is an integer within lo..hi.
bool ParseInteger(const char *text, size_t length, long lo, long hi, long *value);

// *IDN?: exactly "maker,model,serial,firmware"; the fields point into the copy the
// parser is given, blanks around them removed.
struct Identity {
  const char *maker, *model, *serial, *firmware;
};
bool ParseIdentity(char *text, Identity *out);

// CONFigure?: "NAME RANGE,RESOLUTION", with or without the surrounding quotes; a function
// without a range may answer its name alone. The name points into text.
struct Configuration {
  const char *name;
  size_t nameLength;
  bool hasRange;
  double range, resolution;
};
bool ParseConfiguration(const char *text, Configuration *out);

// SYSTem:ERRor?: CODE,"TEXT" with a 16-bit code; 0 is "no error".
bool ParseErrorEntry(const char *text, long *code);

}  // namespace vxm
