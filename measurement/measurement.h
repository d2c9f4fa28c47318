// Measurement settings, the exchange with the instrument, runs and maintenance commands.
#pragma once
#include <cstdint>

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

// One range table: its values in ascending order, labels and number of entries.
struct RangeTable {
  const double *values;
  const char *const *labels;
  int count;
};

// The table, units text and remembered range of a function; nullptr for an unsupported code.
struct FunctionInfo {
  int16_t code;
  const char *units;
  RangeTable table;
  double *remembered;
};
const FunctionInfo *FindFunction(int16_t code);

constexpr const char *SOFT_VERSION_TEXT = "1.06";
constexpr const char *HELP_FILE = "dmm.chm";

void SetMPstate(void);
void GetMPstate(void);
int32_t CheckErr(void);
int32_t SetDMMstate(void);
int32_t GetDMMstate(void);
