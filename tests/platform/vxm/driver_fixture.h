// Opening sessions on the instruments of the test station (station.yaml beside this file).
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"

// The instruments of station.yaml, one per behaviour, so that the fault counters of one
// test never reach another.
namespace station {
constexpr const char *GOOD = "VXI0::1::INSTR";           // VK-9, firmware 1.0
constexpr const char *OPEN_FAULT = "VXI0::2::INSTR";     // viOpen fails: resource busy
constexpr const char *OTHER_MODEL = "VXI0::3::INSTR";    // answers as another instrument
constexpr const char *RESET_ERROR = "VXI0::4::INSTR";    // *RST queues an error
constexpr const char *NEW_FIRMWARE = "VXI0::5::INSTR";   // HP E1412A, firmware 9.9
constexpr const char *STARTS_AC = "VXI0::6::INSTR";      // AC volts after *RST
constexpr const char *READ_TIMEOUT = "VXI0::7::INSTR";   // READ? silent on its 3rd call
constexpr const char *CONF_ERROR = "VXI0::8::INSTR";     // CONF:VOLT errs from its 2nd call
constexpr const char *OVERLOAD = "VXI0::9::INSTR";       // 500 V at the DC volts input
constexpr const char *SELF_TEST_FAIL = "VXI0::10::INSTR"; // *TST? answers 7
constexpr const char *CONFQ_TIMEOUT = "VXI0::11::INSTR";  // CONF? silent for good
constexpr const char *RESET_TIMEOUT = "VXI0::12::INSTR";  // *RST never completes
constexpr const char *READ_ERROR = "VXI0::13::INSTR";     // READ? errs on its 2nd call
constexpr const char *RANGE_ERROR = "VXI0::14::INSTR";    // RANG errs for good
constexpr const char *BK9 = "VXI0::15::INSTR";            // BK-9, firmware 1.1
constexpr const char *SELF_TEST_TIMEOUT = "VXI0::16::INSTR"; // *TST? never answers
constexpr const char *SETTING_TIMEOUT = "VXI0::17::INSTR";   // CONF:RES hangs once
constexpr const char *RESET_CHECK_TIMEOUT = "VXI0::18::INSTR"; // 2nd *RST errs, its check hangs
constexpr const char *CONFQ_EMPTY = "VXI0::19::INSTR";       // CONF? answers empty once
constexpr const char *READ_CUT = "VXI0::20::INSTR";          // READ? answer cut in half once
}  // namespace station

// The signals station.yaml puts at the inputs of GOOD.
constexpr double GOOD_DC_VOLTS = 1.234567;

// Opens a session on the instrument with ID query and reset, as the panel does.
inline ViSession OpenSession(const char *descriptor) {
  ViSession vi = VI_NULL;
  ViStatus st = vxm_init(descriptor, VI_TRUE, VI_TRUE, &vi);
  EXPECT_EQ(st, VI_SUCCESS) << descriptor;
  EXPECT_NE(vi, VI_NULL) << descriptor;
  return vi;
}

// Asks the instrument directly through VISA, past the driver: the driver's session is
// the VISA session.
inline std::string Ask(ViSession vi, const std::string &query) {
  std::string line = query + "\n";
  ViUInt32 count = 0;
  EXPECT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(line.data()), line.size(), &count),
            VI_SUCCESS);
  char answer[256] = {};
  EXPECT_GE(viRead(vi, reinterpret_cast<ViBuf>(answer), sizeof answer - 1, &count), VI_SUCCESS);
  std::string text(answer, count);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

inline std::string Message(ViSession vi, ViStatus status) {
  ViChar text[256];
  vxm_error_message(vi, status, text);
  return text;
}

// A test on one open session, closed at the end.
class Session : public ::testing::Test {
 protected:
  void Open(const char *descriptor) { vi = OpenSession(descriptor); }
  void TearDown() override {
    if (vi != VI_NULL) vxm_close(vi);
  }
  ViSession vi = VI_NULL;
};
