// Measurement settings, the exchange with the instrument, runs and maintenance commands.
#pragma once
#include <cstdint>
#include "platform/visa/visatype.h"

// Measurement function codes, as the driver and the ring MODE carry them.
constexpr int16_t MODE_FRES = 2;
constexpr int16_t MODE_RES = 3;
constexpr int16_t MODE_U = 5;
constexpr int16_t MODE_I = 7;

extern int16_t Mode;       // current measurement function code
extern double Range;       // current range; 0 means auto range
extern int16_t Autozero;   // 0 off, 1 on
extern int16_t Autoimp;    // automatic input impedance: 0 off, 1 on
extern double RangeU;      // range last chosen for DC voltage
extern double RangeI;      // range last chosen for DC current
extern double RangeRES;    // range last chosen for 2-wire resistance
extern double RangeFRES;   // range last chosen for 4-wire resistance
extern int32_t Cycle;      // start mode: 0 single, 1 cyclic
extern int32_t status;     // result of the last checked driver call
extern char errMsg[256];   // driver text of the status being reported
extern double Result;      // the last reading
extern char selfTestMsg[256];  // the instrument's last self-test message
extern char drvRev[256];       // driver revision text
extern char instrRev[256];     // instrument revision text

// The range tables: values in ascending order, entry 0 the auto range, with their labels.
constexpr int RANGES_U_COUNT = 6;
constexpr int RANGES_I_COUNT = 5;
constexpr int RANGES_RES_COUNT = 8;
extern const double RangesU[RANGES_U_COUNT];                 // DC voltage, volts
extern const char *const msgRangesU[RANGES_U_COUNT];         // their labels
extern const double RangesI[RANGES_I_COUNT];                 // DC current, amperes
extern const char *const msgRangesI[RANGES_I_COUNT];         // their labels
extern const double RangesRES[RANGES_RES_COUNT];             // 2-wire resistance, ohms
extern const char *const msgRangesRES[RANGES_RES_COUNT];     // their labels
extern const double (&RangesFRES)[RANGES_RES_COUNT];         // 4-wire resistance, ohms
extern const char *const (&msgRangesFRES)[RANGES_RES_COUNT];  // their labels

// One range table: its values in ascending order, labels and number of entries.
struct RangeTable {
  const double *values;
  const char *const *labels;
  int count;
};

// The table, units text and remembered range of a function; the call that sets its range
// is in measurement/range_calls.h.
struct FunctionInfo {
  int16_t code;
  const char *units;
  RangeTable table;
  double *remembered;
};
// The supported function with that code; nullptr for an unsupported code.
const FunctionInfo *FindFunction(int16_t code);
// The table value that a reported fixed range maps onto (nearest-range search).
double NearestRange(const RangeTable &table, double reported);

constexpr double RANGE_TOLERANCE = 1.1;      // a reported range up to 10 % above a value keeps it
constexpr double FORCED_VOLT_RANGE = 10.0;   // sent with auto range when forced to DC voltage
constexpr const char *SOFT_VERSION_TEXT = "1.06";
constexpr const char *HELP_FILE = "dmm.chm";

void SetMPstate(void);
void GetMPstate(void);
int32_t CheckErr(void);
int32_t SetDMMstate(void);
int32_t GetDMMstate(void);
