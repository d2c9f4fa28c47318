// The multimeters of the family, one const row per model: what the driver accepts and how
// it talks to each, and what the simulated station answers as. Header-only, so that the
// driver and the simulator each compile it in without linking one another; ASCII only, so
// that it reads the same in the driver's code page and in the simulator's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace models {

// The maker field of every model's identity.
inline constexpr const char *MAKER = "VXM";

// The instrument's own ranges, in volts, amperes and ohms, ascending; every model has them.
inline constexpr double VOLT_RANGES[] = {0.1, 1.0, 10.0, 100.0, 300.0};
inline constexpr double CURR_RANGES[] = {0.01, 0.1, 1.0, 3.0};
inline constexpr double OHM_RANGES[] = {1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// Firmware revisions the driver's command set was checked against; the first is the one a
// simulated instrument runs unless its station says otherwise.
inline constexpr const char *CHECKED_FIRMWARE[] = {"1.0", "1.1"};

// The reading every model gives for an overload, and the timeouts of a session with it: a
// self-test takes the instrument seconds, which the normal timeout would cut short.
inline constexpr double OVERLOAD = 9.9e37;
inline constexpr uint32_t TIMEOUT_MS = 2000;
inline constexpr uint32_t SELF_TEST_TIMEOUT_MS = 30000;

// The names each model's CONFigure? answer may give: the functions it has, whether or not
// the driver selects them.
inline constexpr const char *VK9_REPLIES[] = {"VOLT", "VOLT:AC", "CURR", "RES", "FRES"};
inline constexpr const char *E1412_REPLIES[] = {"VOLT", "VOLT:AC", "CURR", "CURR:AC", "RES",
                                                "FRES", "FREQ", "PER"};

struct Model {
  uint16_t code;                  // VXI model code: the low 12 bits of VI_ATTR_MODEL_CODE
  const char *identity;           // the model field of its *IDN? answer, exactly as it gives it
  const char *const *firmware;    // the revisions the driver knows
  size_t firmwareCount;
  double overload;                // the reading that means overload
  uint32_t timeoutMs;             // I/O timeout of a session
  uint32_t selfTestTimeoutMs;     // I/O timeout while *TST? runs
  const char *const *replies;     // the names CONFigure? may give; nullptr: those of any model
  size_t replyCount;
};

inline constexpr Model MODELS[] = {
    {324, "VK-9", CHECKED_FIRMWARE, std::size(CHECKED_FIRMWARE), OVERLOAD, TIMEOUT_MS,
     SELF_TEST_TIMEOUT_MS, VK9_REPLIES, std::size(VK9_REPLIES)},
    {356, "BK-9", CHECKED_FIRMWARE, std::size(CHECKED_FIRMWARE), OVERLOAD, TIMEOUT_MS,
     SELF_TEST_TIMEOUT_MS, VK9_REPLIES, std::size(VK9_REPLIES)},
    {579, "HP E1412A", CHECKED_FIRMWARE, std::size(CHECKED_FIRMWARE), OVERLOAD, TIMEOUT_MS,
     SELF_TEST_TIMEOUT_MS, E1412_REPLIES, std::size(E1412_REPLIES)},
};

// An instrument whose identity has not been asked yet: talked to with what every model
// shares, and allowed the answers of any of them.
inline constexpr Model UNIDENTIFIED = {0, "", CHECKED_FIRMWARE, std::size(CHECKED_FIRMWARE), OVERLOAD,
                                       TIMEOUT_MS, SELF_TEST_TIMEOUT_MS, nullptr, 0};

// The model of that identity field, or nullptr for an instrument of another kind.
inline const Model *ByIdentity(const char *identity) {
  for (const Model &m : MODELS)
    if (std::strcmp(m.identity, identity) == 0) return &m;
  return nullptr;
}

// The model a model code stands for; any other code stands for the first, the family's
// basic model, as which the simulator answers for an instrument of no known model.
inline const Model &ForCode(uint16_t code) {
  for (const Model &m : MODELS)
    if (m.code == code) return m;
  return MODELS[0];
}

// Whether the model may name that function (case-insensitive) in its CONFigure? answer.
inline bool MayReport(const Model &model, const char *name, size_t length) {
  for (const Model &m : MODELS) {
    if (model.replies != nullptr && &m != &model) continue;
    for (size_t i = 0; i < m.replyCount; ++i)
      if (std::strlen(m.replies[i]) == length && strncasecmp(m.replies[i], name, length) == 0) return true;
  }
  return false;
}

// Whether the driver knows that firmware revision of the model.
inline bool KnowsFirmware(const Model &model, const char *firmware) {
  for (size_t i = 0; i < model.firmwareCount; ++i)
    if (std::strcmp(model.firmware[i], firmware) == 0) return true;
  return false;
}

}  // namespace models
