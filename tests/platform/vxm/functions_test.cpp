// Each driver function on its main path against the simulated instrument.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include "measurement/range_calls.h"
#include "tests/platform/vxm/driver_fixture.h"

namespace {

using Functions = Session;

struct Reported {
  ViInt16 function = -1, autoRange = -1;
  ViReal64 range = -1;
};

Reported ConfQ(ViSession vi) {
  Reported r;
  EXPECT_EQ(vxm_conf_Q(vi, &r.function, &r.autoRange, &r.range), VI_SUCCESS);
  return r;
}

TEST_F(Functions, ResetStateIsDcVoltsAutoRange) {
  Open(station::GOOD);
  Reported r = ConfQ(vi);
  EXPECT_EQ(r.function, VXM_FUNC_VDC);
  EXPECT_EQ(r.autoRange, 1);
}

TEST_F(Functions, ConfigureSelectsEachFunction) {
  Open(station::GOOD);
  for (ViInt16 code : {VXM_FUNC_IDC, VXM_FUNC_RES, VXM_FUNC_FRES, VXM_FUNC_VDC}) {
    ASSERT_EQ(vxm_configure(vi, code), VI_SUCCESS) << code;
    EXPECT_EQ(ConfQ(vi).function, code);
  }
}

// The range the instrument reports after a fixed range was asked for: the smallest of
// its own ranges that holds the value, and the largest for anything above it.
// The call is the one the panel and dmm-read use for the function (measurement/range_calls.h).
struct RangeCase {
  ViInt16 function;
  double requested, reported;
};

TEST_F(Functions, FixedRangesMapOntoTheInstrumentsRanges) {
  Open(station::GOOD);
  const RangeCase cases[] = {
      {VXM_FUNC_VDC, 0.5, 1.0},
      {VXM_FUNC_VDC, 10.0, 10.0},
      {VXM_FUNC_VDC, 400.0, 300.0},
      {VXM_FUNC_VDC, 1000.0, 300.0},
      {VXM_FUNC_VDC, 0.0, 0.1},
      {VXM_FUNC_IDC, 0.02, 0.1},
      {VXM_FUNC_IDC, 10.0, 3.0},
      {VXM_FUNC_RES, 110.0, 1e3},
      {VXM_FUNC_RES, 1e9, 1e8},
      {VXM_FUNC_FRES, 1e4, 1e4},
  };
  for (const RangeCase &c : cases) {
    ASSERT_EQ(vxm_configure(vi, c.function), VI_SUCCESS);
    ASSERT_EQ(RangeCallOf(c.function)(vi, 0, c.requested), VI_SUCCESS) << c.requested;
    Reported r = ConfQ(vi);
    EXPECT_EQ(r.function, c.function);
    EXPECT_EQ(r.autoRange, 0) << c.requested;
    EXPECT_DOUBLE_EQ(r.range, c.reported) << c.function << " " << c.requested;
  }
}

TEST_F(Functions, AutoRangeIgnoresTheRangeValue) {
  Open(station::GOOD);
  ASSERT_EQ(vxm_voltDcRang(vi, 0, 1.0), VI_SUCCESS);
  ASSERT_EQ(vxm_voltDcRang(vi, 1, 10.0), VI_SUCCESS);
  EXPECT_EQ(ConfQ(vi).autoRange, 1);
  ASSERT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);
  ASSERT_EQ(vxm_resRang(vi, 0, 1e3), VI_SUCCESS);
  ASSERT_EQ(vxm_resRang(vi, 1, -5.0), VI_SUCCESS);
  EXPECT_EQ(ConfQ(vi).autoRange, 1);
}

TEST_F(Functions, RangeOfAnotherFunctionLeavesTheActiveOne) {
  Open(station::GOOD);
  ASSERT_EQ(vxm_configure(vi, VXM_FUNC_VDC), VI_SUCCESS);
  ASSERT_EQ(vxm_currDcRang(vi, 0, 0.1), VI_SUCCESS);
  Reported r = ConfQ(vi);
  EXPECT_EQ(r.function, VXM_FUNC_VDC);
  EXPECT_EQ(r.autoRange, 1);
  EXPECT_EQ(Ask(vi, "CURR:RANG:AUTO?"), "0");
  // Read as the C locale reads it, whatever the process's locale.
  const std::string range = Ask(vi, "CURR:RANG?");
  double value = 0;
  std::from_chars(range.data() + (range.rfind('+', 0) == 0), range.data() + range.size(), value);
  EXPECT_DOUBLE_EQ(value, 0.1) << range;
}

TEST_F(Functions, AcVoltsAreReportedWithTheDriversOwnCode) {
  Open(station::STARTS_AC);
  Reported r = ConfQ(vi);
  EXPECT_EQ(r.function, VXM_FUNC_VAC);
  EXPECT_EQ(r.autoRange, 0);
  EXPECT_GT(r.range, 0.0);
  // The panel's answer to an unsupported function: DC volts in auto range.
  ASSERT_EQ(vxm_configure(vi, VXM_FUNC_VDC), VI_SUCCESS);
  ASSERT_EQ(vxm_voltDcRang(vi, 1, 10.0), VI_SUCCESS);
  r = ConfQ(vi);
  EXPECT_EQ(r.function, VXM_FUNC_VDC);
  EXPECT_EQ(r.autoRange, 1);
}

TEST_F(Functions, AutozeroAndInputImpedanceAreSetAndReported) {
  Open(station::GOOD);
  const struct {
    ViStatus (*set)(ViSession, ViInt16);
    ViStatus (*get)(ViSession, ViInt16 *);
  } switches[] = {{vxm_calZeroAuto, vxm_calZeroAuto_Q}, {vxm_inpImpAuto, vxm_inpImpAuto_Q}};
  for (const auto &s : switches) {
    for (ViInt16 state : {1, 0, 1}) {
      ASSERT_EQ(s.set(vi, state), VI_SUCCESS);
      ViInt16 reported = -1;
      ASSERT_EQ(s.get(vi, &reported), VI_SUCCESS);
      EXPECT_EQ(reported, state);
    }
  }
}

TEST_F(Functions, ReadingIsTheSignalAtTheInput) {
  Open(station::GOOD);
  ViInt32 overloaded = -1;
  ViReal64 reading = 0;
  ASSERT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(overloaded, 0);
  EXPECT_NEAR(reading, GOOD_DC_VOLTS, 1e-3);
}

TEST_F(Functions, OverloadIsAWarningWithTheOverloadValue) {
  Open(station::OVERLOAD);
  ASSERT_EQ(vxm_voltDcRang(vi, 0, 1.0), VI_SUCCESS);
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VXM_WARN_OVERLOAD);
  EXPECT_EQ(overloaded, 1);
  EXPECT_DOUBLE_EQ(reading, 9.9e37);
  // Even the largest range cannot hold 500 V.
  ASSERT_EQ(vxm_voltDcRang(vi, 0, 300.0), VI_SUCCESS);
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VXM_WARN_OVERLOAD);
}

TEST_F(Functions, ResetReturnsTheInstrumentToItsResetState) {
  Open(station::GOOD);
  ASSERT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);
  ASSERT_EQ(vxm_resRang(vi, 0, 1e3), VI_SUCCESS);
  ASSERT_EQ(vxm_reset(vi), VI_SUCCESS);
  Reported r = ConfQ(vi);
  EXPECT_EQ(r.function, VXM_FUNC_VDC);
  EXPECT_EQ(r.autoRange, 1);
}

TEST_F(Functions, SelfTestReportsPassOrTheFailureCode) {
  Open(station::GOOD);
  ViInt16 code = -1;
  ViChar message[256];
  ASSERT_EQ(vxm_self_test(vi, &code, message), VI_SUCCESS);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(message, "Самоконтроль пройден");
  vxm_close(vi);

  Open(station::SELF_TEST_FAIL);
  ASSERT_EQ(vxm_self_test(vi, &code, message), VI_SUCCESS);
  EXPECT_EQ(code, 7);
  EXPECT_STREQ(message, "Самоконтроль не пройден: код неисправности 7");
  // The normal timeout is back after the test.
  ViUInt32 timeout = 0;
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
  EXPECT_EQ(timeout, 2000u);
}

TEST_F(Functions, RevisionQueryGivesDriverAndFirmwareRevisions) {
  Open(station::GOOD);
  ViChar driver[256], instrument[256];
  ASSERT_EQ(vxm_revision_query(vi, driver, instrument), VI_SUCCESS);
  EXPECT_STREQ(driver, "1.2.0");
  EXPECT_STREQ(instrument, "1.0");
}

TEST(Revision, WithoutIdQueryTheFirmwareIsAskedForLater) {
  ViSession vi = VI_NULL;
  ASSERT_EQ(vxm_init(station::BK9, VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
  ViChar driver[256], instrument[256];
  ASSERT_EQ(vxm_revision_query(vi, driver, instrument), VI_SUCCESS);
  EXPECT_STREQ(instrument, "1.1");
  vxm_close(vi);
}

TEST(Revision, WithoutSessionOnlyTheDriverRevision) {
  ViChar driver[256] = "old", instrument[256] = "old";
  ViStatus st = vxm_revision_query(VI_NULL, driver, instrument);
  EXPECT_EQ(st, VXM_WARN_NO_INSTRUMENT);
  EXPECT_GT(st, 0);  // the panel shows the revision for anything but an error
  EXPECT_STREQ(driver, "1.2.0");
  EXPECT_STREQ(instrument, "");
}

TEST(Close, EveryCallOnAClosedSessionIsAnInvalidObject) {
  ViSession vi = OpenSession(station::GOOD);
  ASSERT_EQ(vxm_close(vi), VI_SUCCESS);
  ViInt16 a = 0, b = 0;
  ViInt32 o = 0;
  ViReal64 r = 0;
  ViChar t1[256], t2[256];
  const ViStatus results[] = {
      vxm_close(vi),         vxm_reset(vi),
      vxm_self_test(vi, &a, t1), vxm_revision_query(vi, t1, t2),
      vxm_configure(vi, 5),  vxm_conf_Q(vi, &a, &b, &r),
      vxm_voltDcRang(vi, 1, 0), vxm_currDcRang(vi, 1, 0),
      vxm_resRang(vi, 1, 0), vxm_fresRang(vi, 1, 0),
      vxm_calZeroAuto(vi, 1), vxm_inpImpAuto(vi, 1),
      vxm_calZeroAuto_Q(vi, &a), vxm_inpImpAuto_Q(vi, &a),
      vxm_read_Q(vi, &o, &r),
  };
  for (size_t i = 0; i < std::size(results); ++i)
    EXPECT_EQ(results[i], VI_ERROR_INV_OBJECT) << "call " << i;
}

// A self-test on no session says so in its message, which the panel shows as it is.
TEST(Close, ASelfTestWithoutASessionSaysWhyItWasNotMade) {
  ViSession vi = OpenSession(station::GOOD);
  ASSERT_EQ(vxm_close(vi), VI_SUCCESS);
  for (ViSession none : {vi, ViSession(VI_NULL)}) {
    ViInt16 code = 7;
    ViChar message[256] = "old";
    EXPECT_LT(vxm_self_test(none, &code, message), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(message).rfind("Самоконтроль не выполнен: ", 0), 0u) << message;
    EXPECT_GT(std::strlen(message), std::strlen("Самоконтроль не выполнен: ")) << message;
  }
}

}  // namespace
