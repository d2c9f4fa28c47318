// Arguments out of range and missing out-parameters give the parameter error of that
// argument, and send nothing to the instrument.
#include <cmath>
#include <functional>
#include <limits>
#include "tests/platform/vxm/driver_fixture.h"

namespace {

using Parameters = Session;

TEST_F(Parameters, EachBadArgumentGivesItsParameterError) {
  Open(station::GOOD);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ViInt16 i16 = 0;
  ViInt32 i32 = 0;
  ViReal64 r64 = 0;
  ViChar text[256];
  ViSession session = 0;
  const ViSession s = vi;
  const struct {
    const char *call;
    std::function<ViStatus()> run;
    ViStatus expected;
  } cases[] = {
      {"init null descriptor", [&] { return vxm_init(nullptr, 1, 1, &session); }, VI_ERROR_PARAMETER1},
      {"init id query 2", [&] { return vxm_init(station::GOOD, 2, 1, &session); }, VI_ERROR_PARAMETER2},
      {"init reset 2", [&] { return vxm_init(station::GOOD, 1, 2, &session); }, VI_ERROR_PARAMETER3},
      {"init null session", [&] { return vxm_init(station::GOOD, 1, 1, nullptr); }, VI_ERROR_PARAMETER4},
      {"configure 4", [&] { return vxm_configure(s, 4); }, VI_ERROR_PARAMETER2},
      {"configure AC volts", [&] { return vxm_configure(s, VXM_FUNC_VAC); }, VI_ERROR_PARAMETER2},
      {"configure -1", [&] { return vxm_configure(s, -1); }, VI_ERROR_PARAMETER2},
      {"volts auto 2", [&] { return vxm_voltDcRang(s, 2, 1.0); }, VI_ERROR_PARAMETER2},
      {"volts auto -1", [&] { return vxm_voltDcRang(s, -1, 1.0); }, VI_ERROR_PARAMETER2},
      {"volts negative", [&] { return vxm_voltDcRang(s, 0, -1.0); }, VI_ERROR_PARAMETER3},
      {"amps infinite", [&] { return vxm_currDcRang(s, 0, inf); }, VI_ERROR_PARAMETER3},
      {"ohms nan", [&] { return vxm_resRang(s, 0, nan); }, VI_ERROR_PARAMETER3},
      {"4-wire ohms auto 3", [&] { return vxm_fresRang(s, 3, 100.0); }, VI_ERROR_PARAMETER2},
      {"autozero 2", [&] { return vxm_calZeroAuto(s, 2); }, VI_ERROR_PARAMETER2},
      {"input impedance -1", [&] { return vxm_inpImpAuto(s, -1); }, VI_ERROR_PARAMETER2},
      {"autozero query null", [&] { return vxm_calZeroAuto_Q(s, nullptr); }, VI_ERROR_PARAMETER2},
      {"impedance query null", [&] { return vxm_inpImpAuto_Q(s, nullptr); }, VI_ERROR_PARAMETER2},
      {"conf query null function", [&] { return vxm_conf_Q(s, nullptr, &i16, &r64); }, VI_ERROR_PARAMETER2},
      {"conf query null auto", [&] { return vxm_conf_Q(s, &i16, nullptr, &r64); }, VI_ERROR_PARAMETER3},
      {"conf query null range", [&] { return vxm_conf_Q(s, &i16, &i16, nullptr); }, VI_ERROR_PARAMETER4},
      {"read null flag", [&] { return vxm_read_Q(s, nullptr, &r64); }, VI_ERROR_PARAMETER2},
      {"read null reading", [&] { return vxm_read_Q(s, &i32, nullptr); }, VI_ERROR_PARAMETER3},
      {"self-test null code", [&] { return vxm_self_test(s, nullptr, text); }, VI_ERROR_PARAMETER2},
      {"self-test null text", [&] { return vxm_self_test(s, &i16, nullptr); }, VI_ERROR_PARAMETER3},
      {"revision null driver", [&] { return vxm_revision_query(s, nullptr, text); }, VI_ERROR_PARAMETER2},
      {"revision null instrument", [&] { return vxm_revision_query(s, text, nullptr); }, VI_ERROR_PARAMETER3},
      {"message null text", [&] { return vxm_error_message(s, VI_ERROR_TMO, nullptr); }, VI_ERROR_PARAMETER3},
  };
  for (const auto &c : cases) EXPECT_EQ(c.run(), c.expected) << c.call;
  EXPECT_EQ(session, VI_NULL);

  // None of them reached the instrument: its settings are still those of the reset.
  ViInt16 function = 0, autoRange = 0;
  ASSERT_EQ(vxm_conf_Q(vi, &function, &autoRange, &r64), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_VDC);
  EXPECT_EQ(autoRange, 1);
}

TEST_F(Parameters, OutParametersAreClearedEvenOnFailure) {
  ViInt16 function = 9, autoRange = 9, state = 9;
  ViInt32 overloaded = 9;
  ViReal64 range = 9, reading = 9;
  const ViSession unknown = 0xDEAD;
  EXPECT_EQ(vxm_conf_Q(unknown, &function, &autoRange, &range), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(vxm_calZeroAuto_Q(unknown, &state), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(vxm_read_Q(unknown, &overloaded, &reading), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(function, 0);
  EXPECT_EQ(autoRange, 0);
  EXPECT_EQ(range, 0.0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(overloaded, 0);
  EXPECT_EQ(reading, 0.0);
}

}  // namespace
