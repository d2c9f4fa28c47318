// The driver against an instrument that answers exactly as the HP E1412A's user's manual
// documents its answers: the 17 functions as the panel calls them, and a table of
// the manual's answers with what each call makes of them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/platform/vxm/fake_visa.h"

namespace {

// The unit after *RST: DC volts on the 10 V range chosen by autorange, 10 power-line cycles.
const std::map<std::string, std::string> MANUAL = {
    {"*IDN?", "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00"},
    {"SYST:ERR?", "+0,\"No error\""},
    {"CONF?", "\"VOLT +1.000000E+01,+1.000000E-05\""},
    {"VOLT:DC:RANG:AUTO?", "1"},
    {"CURR:DC:RANG:AUTO?", "1"},
    {"RES:RANG:AUTO?", "1"},
    {"FRES:RANG:AUTO?", "1"},
    {"CAL:ZERO:AUTO?", "1"},
    {"INP:IMP:AUTO?", "0"},
    {"READ?", "+1.234567E+00"},
    {"*TST?", "+0"},
};

// The manual's unit, with the next answer to some queries replaced (once each).
void AnswerAsTheManual(std::map<std::string, std::string> replaced = {}) {
  fakevisa::Reset();
  auto once = std::make_shared<std::map<std::string, std::string>>(std::move(replaced));
  fakevisa::AnswerWith([once](const std::string &query) -> fakevisa::Answer {
    auto r = once->find(query);
    if (r != once->end()) {
      fakevisa::Answer a{r->second + "\n"};
      once->erase(r);
      return a;
    }
    auto m = MANUAL.find(query);
    return m != MANUAL.end() ? fakevisa::Answer{m->second + "\n"} : fakevisa::Silence();
  });
}

std::string Message(ViSession vi, ViStatus status) {
  ViChar text[256];
  vxm_error_message(vi, status, text);
  return text;
}

TEST(ManualUnit, TakesEveryFunctionAsThePanelCallsThem) {
  AnswerAsTheManual();
  ViSession vi = VI_NULL;
  ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  ASSERT_NE(vi, VI_NULL);

  ViChar driver[256], instrument[256];
  EXPECT_EQ(vxm_revision_query(vi, driver, instrument), VI_SUCCESS);
  EXPECT_STREQ(instrument, "A.01.00-A.01.00");

  ViInt16 function = 9, autoRange = 9;
  ViReal64 range = 9;
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_VDC);
  EXPECT_EQ(autoRange, 1);
  EXPECT_EQ(range, 10.0);

  for (ViInt16 f : {VXM_FUNC_VDC, VXM_FUNC_IDC, VXM_FUNC_RES, VXM_FUNC_FRES})
    EXPECT_EQ(vxm_configure(vi, f), VI_SUCCESS) << f;
  EXPECT_EQ(vxm_voltDcRang(vi, 0, 0.1), VI_SUCCESS);
  EXPECT_EQ(vxm_voltDcRang(vi, 1, 0), VI_SUCCESS);
  EXPECT_EQ(vxm_currDcRang(vi, 0, 3), VI_SUCCESS);
  EXPECT_EQ(vxm_resRang(vi, 0, 1e8), VI_SUCCESS);
  EXPECT_EQ(vxm_fresRang(vi, 1, 0), VI_SUCCESS);
  EXPECT_EQ(vxm_calZeroAuto(vi, 0), VI_SUCCESS);
  EXPECT_EQ(vxm_inpImpAuto(vi, 1), VI_SUCCESS);

  ViInt16 state = 9;
  EXPECT_EQ(vxm_calZeroAuto_Q(vi, &state), VI_SUCCESS);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(vxm_inpImpAuto_Q(vi, &state), VI_SUCCESS);
  EXPECT_EQ(state, 0);

  ViInt32 overloaded = 9;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(overloaded, 0);
  EXPECT_EQ(reading, 1.234567);

  ViInt16 code = 9;
  ViChar text[256];
  EXPECT_EQ(vxm_self_test(vi, &code, text), VI_SUCCESS);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(vxm_reset(vi), VI_SUCCESS);
  EXPECT_EQ(vxm_error_message(vi, VI_SUCCESS, text), VI_SUCCESS);
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

// Without the identity query at init, the revision is asked when it is wanted.
TEST(ManualUnit, GivesItsFirmwareFieldAsTheRevisionWithoutTheInitialIdentityQuery) {
  AnswerAsTheManual({{"*IDN?", "HEWLETT-PACKARD,E1412A,0,A.02.01-A.01.04"}});
  ViSession vi = VI_NULL;
  ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_FALSE, VI_TRUE, &vi), VI_SUCCESS);
  ViChar driver[256], instrument[256];
  EXPECT_EQ(vxm_revision_query(vi, driver, instrument), VI_SUCCESS);
  EXPECT_STREQ(instrument, "A.02.01-A.01.04");
  vxm_close(vi);
}

// The manual's answers to each query, and what the call that asks makes of them.
TEST(ManualUnit, AnswersOfTheManualGiveTheirStatuses) {
  struct Case {
    const char *query, *answer;
    const char *call;  // "read", "zero", "conf", "range" (a fixed DC volts range), "init"
    ViStatus status;
  };
  const Case cases[] = {
      {"*IDN?", "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00", "init", VI_SUCCESS},
      {"*IDN?", "HEWLETT-PACKARD,E1412A,0,A.03.12-A.02.10", "init", VI_SUCCESS},
      {"*IDN?", "HEWLETT-PACKARD,E9999A,0,A.01.00-A.01.00", "init", VI_ERROR_FAIL_ID_QUERY},
      {"READ?", "9.90000000E+37", "read", VXM_WARN_OVERLOAD},
      {"READ?", "+9.90000000E+37", "read", VXM_WARN_OVERLOAD},
      {"READ?", "-9.90000000E+37", "read", VXM_WARN_OVERLOAD},
      {"READ?", "-1.000000E-07", "read", VI_SUCCESS},
      {"READ?", "+1.23456E+00", "read", VI_SUCCESS},
      {"CAL:ZERO:AUTO?", "0", "zero", VI_SUCCESS},
      {"CAL:ZERO:AUTO?", "1", "zero", VI_SUCCESS},
      {"CONF?", "\"VOLT:RAT +1.000000E+01,+1.000000E-05\"", "conf", VI_SUCCESS},
      {"CONF?", "\"FRES +1.000000E+03,+1.000000E-03\"", "conf", VI_SUCCESS},
      {"CONF?", "\"CURR:AC +1.000000E+00,+1.000000E-06\"", "conf", VI_SUCCESS},
      {"SYST:ERR?", "-222,\"Data out of range\"", "range", VXM_ERROR_INSTRUMENT},
      {"SYST:ERR?", "-350,\"Too many errors\"", "range", VXM_ERROR_INSTRUMENT},
      {"SYST:ERR?", "-113,\"Undefined header\"", "range", VXM_ERROR_INSTRUMENT},
  };
  for (const Case &c : cases) {
    AnswerAsTheManual({{c.query, c.answer}});
    ViSession vi = VI_NULL;
    ViStatus st = vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_FALSE, &vi);
    std::string call = c.call;
    if (call != "init") {
      ASSERT_EQ(st, VI_SUCCESS) << c.answer;
      ViInt32 overloaded = 0;
      ViReal64 value = 0;
      ViInt16 a = 0, b = 0;
      if (call == "read") st = vxm_read_Q(vi, &overloaded, &value);
      if (call == "zero") st = vxm_calZeroAuto_Q(vi, &a);
      if (call == "conf") st = vxm_conf_Q(vi, &a, &b, &value);
      if (call == "range") st = vxm_voltDcRang(vi, 0, 1);
    }
    EXPECT_EQ(st, c.status) << c.query << " " << c.answer;
    if (c.status == VXM_ERROR_INSTRUMENT) {
      EXPECT_NE(Message(vi, st).find(c.answer), std::string::npos) << Message(vi, st);
    }
    if (vi != VI_NULL) vxm_close(vi);
  }
}

}  // namespace
