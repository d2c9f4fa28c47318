// SCPI function names: one table of mnemonics, each with its short and long form and the
// place it may take in a name.
#include "platform/vxm/function_names.h"

#include <cstring>
#include <strings.h>

namespace vxm {
namespace {

// Where a mnemonic may stand: first (the function), then its coupling, then the ratio.
enum Place { FUNCTION, COUPLING, RATIO };

struct Mnemonic {
  const char *shortForm;
  const char *longForm;
  Place place;
};
constexpr Mnemonic MNEMONICS[] = {
    {"VOLT", "VOLTAGE", FUNCTION},     {"CURR", "CURRENT", FUNCTION}, {"RES", "RESISTANCE", FUNCTION},
    {"FRES", "FRESISTANCE", FUNCTION}, {"FREQ", "FREQUENCY", FUNCTION}, {"PER", "PERIOD", FUNCTION},
    {"AC", "AC", COUPLING},           {"DC", "DC", COUPLING},       {"RAT", "RATIO", RATIO},
};

bool Is(const char *node, size_t length, const char *form) {
  return std::strlen(form) == length && strncasecmp(node, form, length) == 0;
}

const Mnemonic *Find(const char *node, size_t length) {
  for (const Mnemonic &m : MNEMONICS)
    if (Is(node, length, m.shortForm) || Is(node, length, m.longForm)) return &m;
  return nullptr;
}

}  // namespace

bool CanonicalFunctionName(const char *name, size_t length, char (&canonical)[FUNCTION_NAME_SIZE]) {
  canonical[0] = '\0';
  size_t written = 0;
  int next = FUNCTION;  // the first place the next mnemonic may take
  const char *end = name + length;
  for (const char *node = name;;) {
    const char *colon = static_cast<const char *>(std::memchr(node, ':', end - node));
    const char *nodeEnd = colon ? colon : end;
    const Mnemonic *m = Find(node, nodeEnd - node);
    if (!m || m->place < next || (next == FUNCTION) != (m->place == FUNCTION)) return false;
    next = m->place + 1;
    // DC is the default coupling, which the canonical form leaves out.
    if (std::strcmp(m->shortForm, "DC") != 0) {
      size_t add = std::strlen(m->shortForm) + (written > 0 ? 1 : 0);
      if (written + add >= FUNCTION_NAME_SIZE) return false;
      if (written > 0) canonical[written++] = ':';
      std::strcpy(canonical + written, m->shortForm);
      written += std::strlen(m->shortForm);
    }
    if (!colon) return true;
    node = colon + 1;
  }
}

}  // namespace vxm
