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

#include "platform/models/model_codes.h"

namespace models {

// The instrument's own ranges, in volts, amperes and ohms, ascending; every model has them.
inline constexpr double VOLT_RANGES[] = {0.1, 1.0, 10.0, 100.0, 300.0};
inline constexpr double CURR_RANGES[] = {0.01, 0.1, 1.0, 3.0};
inline constexpr double OHM_RANGES[] = {1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
// How far a reading may exceed its range, as a multiple of it: 20 % (the 300 V and 3 A
// ranges of a model may allow less, Model::topOverRange).
inline constexpr double OVER_RANGE = 1.2;

// Firmware revisions the driver's command set was checked against; the first is the one a
// simulated instrument runs unless its station says otherwise. The HP E1412A's manual
// gives its initial revision; its later ones have the same form (Model::firmwareForm).
inline constexpr const char *CHECKED_FIRMWARE[] = {"1.0", "1.1"};
inline constexpr const char *E1412_FIRMWARE[] = {"A.01.00-A.01.00"};

// The reading every model gives for an overload, and the timeouts of a session with it: a
// self-test takes the instrument seconds, which the normal timeout would cut short.
inline constexpr double OVERLOAD = 9.9e37;
inline constexpr uint32_t TIMEOUT_MS = 2000;
inline constexpr uint32_t SELF_TEST_TIMEOUT_MS = 30000;

// The functions each model has, named as in a CONFigure? answer with each mnemonic in its
// short form, upper case, without the optional :DC: those the driver selects and those it
// does not.
inline constexpr const char *VK9_REPLIES[] = {"VOLT", "VOLT:AC", "CURR", "RES", "FRES"};
inline constexpr const char *E1412_REPLIES[] = {"VOLT", "VOLT:AC", "VOLT:RAT", "CURR", "CURR:AC", "RES",
                                                "FRES", "FREQ", "PER"};

// One model; a member left out of a row is what the family's basic model, the VK-9, has.
struct Model {
  uint16_t code;                  // VXI model code: the low 12 bits of VI_ATTR_MODEL_CODE
  const char *maker = "VXM";      // the maker field of its *IDN? answer (the driver does not check it)
  const char *identity;           // the model field of its *IDN? answer, exactly as it gives it
  const char *serial = nullptr;   // its serial field; nullptr: 10000 + the logical address
  const char *const *firmware = CHECKED_FIRMWARE;  // the revisions the driver knows, the first the
  size_t firmwareCount = std::size(CHECKED_FIRMWARE);  // simulator's
  const char *firmwareForm = nullptr;  // later revisions it knows: '9' a digit, others as written
  double overload = OVERLOAD;     // the reading that means overload
  bool overloadPlus = true;       // whether READ? writes '+' before a positive overload
  int readingDigits = 9;          // significant digits of a reading, as READ? writes it
  double topOverRange = OVER_RANGE;  // how far a reading may exceed the 300 V and 3 A ranges
  double resolution = 3e-7;       // of the range, as CONFigure? reports it after *RST
  double integrationS = 0.010;    // seconds of one integration after *RST; a reading takes two
                                  // with autozero on (the zero reading), one with it off
  const char *overflowText = "Queue overflow";  // the text of error -350, the full error queue
  uint32_t timeoutMs = TIMEOUT_MS;                 // I/O timeout of a session
  uint32_t selfTestTimeoutMs = SELF_TEST_TIMEOUT_MS;  // I/O timeout while *TST? runs
  const char *const *replies = nullptr;  // the functions CONFigure? may name; nullptr: any model's
  size_t replyCount = 0;
};

// The HP E1412A as its manual gives it: integration 10 power-line cycles (200 ms at 50 Hz)
// with their resolution of 1e-6 of the range, 7-digit readings, 1 % over its 300 V and 3 A
// ranges (whose input protection is at the range itself), the SCPI text of the full queue,
// an overload written without the mantissa's '+'.
inline constexpr Model MODELS[] = {
    {.code = VXM_MODEL_VK9, .identity = "VK-9", .replies = VK9_REPLIES, .replyCount = std::size(VK9_REPLIES)},
    {.code = VXM_MODEL_BK9, .identity = "BK-9", .replies = VK9_REPLIES, .replyCount = std::size(VK9_REPLIES)},
    {.code = VXM_MODEL_E1412A,
     .maker = "HEWLETT-PACKARD",
     .identity = "E1412A",
     .serial = "0",
     .firmware = E1412_FIRMWARE,
     .firmwareCount = std::size(E1412_FIRMWARE),
     .firmwareForm = "A.99.99-A.99.99",
     .overloadPlus = false,
     .readingDigits = 7,
     .topOverRange = 1.01,
     .resolution = 1e-6,
     .integrationS = 0.200,
     .overflowText = "Too many errors",
     .replies = E1412_REPLIES,
     .replyCount = std::size(E1412_REPLIES)},
};

// An instrument whose identity has not been asked yet: talked to with what every model
// shares, and allowed the answers of any of them.
inline constexpr Model UNIDENTIFIED = {.code = 0, .maker = "", .identity = ""};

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

// Whether the model may name that function (case-insensitive, in the form of the lists
// above) in its CONFigure? answer.
inline bool MayReport(const Model &model, const char *name, size_t length) {
  for (const Model &m : MODELS) {
    if (model.replies != nullptr && &m != &model) continue;
    for (size_t i = 0; i < m.replyCount; ++i)
      if (std::strlen(m.replies[i]) == length && strncasecmp(m.replies[i], name, length) == 0) return true;
  }
  return false;
}

// Whether the firmware revision has the form: '9' stands for a digit, any other character
// for itself.
inline bool HasForm(const char *firmware, const char *form) {
  for (; *form != '\0'; ++form, ++firmware) {
    bool digit = *firmware >= '0' && *firmware <= '9';
    if (*form == '9' ? !digit : *firmware != *form) return false;
  }
  return *firmware == '\0';
}

// Whether the driver knows that firmware revision of the model.
inline bool KnowsFirmware(const Model &model, const char *firmware) {
  for (size_t i = 0; i < model.firmwareCount; ++i)
    if (std::strcmp(model.firmware[i], firmware) == 0) return true;
  return model.firmwareForm != nullptr && HasForm(firmware, model.firmwareForm);
}

}  // namespace models
