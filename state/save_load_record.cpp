// The 56-byte panel-state record: the settings packed field by field, little-endian,
// whatever the host's byte order or the compiler's struct layout.
#include <cstring>

#include "measurement/measurement.h"
#include "state/state.h"

unsigned char sSaveLoad[SAVE_LOAD_SIZE] = {};

namespace {

// The settings stored in the record, by field type.
struct Int16Field {
  int offset;
  int16_t *variable;
};
struct DoubleField {
  int offset;
  double *variable;
};

const Int16Field kInt16Fields[] = {
    {REC_MODE, &Mode},
    {REC_AUTOZERO, &Autozero},
    {REC_AUTOIMP, &Autoimp},
};
const DoubleField kDoubleFields[] = {
    {REC_RANGE, &Range},
    {REC_RANGE_RES, &RangeRES},
    {REC_RANGE_FRES, &RangeFRES},
    {REC_RANGE_U, &RangeU},
};

void PutLittleEndian(unsigned char *at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLittleEndian(const unsigned char *at, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

// Doubles travel as their IEEE 754 bit pattern, so NaN payloads and signed zeros survive.
uint64_t DoubleBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double BitsDouble(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

void StoreSettings(unsigned char *record) {
  PutLittleEndian(record + REC_VERSION, static_cast<uint32_t>(SAVE_LOAD_VERSION), 4);
  for (const Int16Field &f : kInt16Fields)
    PutLittleEndian(record + f.offset, static_cast<uint16_t>(*f.variable), 2);
  for (const DoubleField &f : kDoubleFields)
    PutLittleEndian(record + f.offset, DoubleBits(*f.variable), 8);
  PutLittleEndian(record + REC_CYCLE, static_cast<uint32_t>(Cycle), 4);
}

void TakeSettings(const unsigned char *record) {
  for (const Int16Field &f : kInt16Fields)
    *f.variable = static_cast<int16_t>(GetLittleEndian(record + f.offset, 2));
  for (const DoubleField &f : kDoubleFields)
    *f.variable = BitsDouble(GetLittleEndian(record + f.offset, 8));
  Cycle = static_cast<int32_t>(GetLittleEndian(record + REC_CYCLE, 4));
}

int32_t RecordVersion(const unsigned char *record) {
  return static_cast<int32_t>(GetLittleEndian(record + REC_VERSION, 4));
}
