// Every answer of every query is checked whole: one table of bad answers per query, each
// with the status the driver must return, on an instrument whose answers the test scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/platform/vxm/fake_visa.h"

namespace {

struct Row {
  std::string reply;  // without its line end
  ViStatus status;
};

fakevisa::Answer Line(const std::string &reply) { return {reply + "\n"}; }

std::string Message(ViSession vi, ViStatus status) {
  ViChar text[256];
  vxm_error_message(vi, status, text);
  return text;
}

class Replies : public ::testing::Test {
 protected:
  void SetUp() override {
    fakevisa::Reset();
    ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  }
  void TearDown() override { vxm_close(vi); }
  ViSession vi = VI_NULL;
};

const std::string OVER_LONG(300, '1');

TEST(IdentityReplies, AreCheckedWhole) {
  const Row rows[] = {
      {"VXM,VK-9,10001,1.0", VI_SUCCESS},
      {" VXM , BK-9 , 10001 , 1.1 ", VI_SUCCESS},
      {"VXM,XR-1,10001,1.0", VI_ERROR_FAIL_ID_QUERY},
      // The HP E1412A as its manual gives it; the maker is not checked, the revision has a form.
      {"HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00", VI_SUCCESS},
      {"ANOTHER MAKER,E1412A,0,A.02.05-A.01.07", VI_SUCCESS},
      {"HEWLETT-PACKARD,E1412A,0,A.1.00-A.01.00", VXM_WARN_UNKNOWN_REVISION},
      {"HEWLETT-PACKARD,E1412A,0,B.01.00-B.01.00", VXM_WARN_UNKNOWN_REVISION},
      {"HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00x", VXM_WARN_UNKNOWN_REVISION},
      {"HEWLETT-PACKARD,E1412A,0,1.1", VXM_WARN_UNKNOWN_REVISION},
      {"HEWLETT-PACKARD,E9999A,0,A.01.00-A.01.00", VI_ERROR_FAIL_ID_QUERY},
      {"HEWLETT-PACKARD,e1412a,0,A.01.00-A.01.00", VI_ERROR_FAIL_ID_QUERY},
      {"VXM,HP E1412A,10001,1.0", VI_ERROR_FAIL_ID_QUERY},
      {"", VI_ERROR_INV_RESPONSE},
      {"VXM,VK-9,10001", VI_ERROR_INV_RESPONSE},
      {"VXM,VK-9,10001,1.0,2", VI_ERROR_INV_RESPONSE},
      {"VXM,,10001,1.0", VI_ERROR_INV_RESPONSE},
      {"+1.00000000E+00", VI_ERROR_INV_RESPONSE},
      {"VXM,V\xCA-9,10001,1.0", VI_ERROR_INV_RESPONSE},
      {std::string("VXM,VK-9\0,10001,1.0", 19), VI_ERROR_INV_RESPONSE},
      {"VXM,VK-9,10001," + std::string(64, '1'), VI_ERROR_INV_RESPONSE},
      {"VXM,VK-9,10001," + OVER_LONG, VI_ERROR_INV_RESPONSE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    fakevisa::Reset();
    fakevisa::Script("*IDN?", {Line(rows[i].reply)});
    ViSession vi = VI_NULL;
    EXPECT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_FALSE, &vi), rows[i].status) << "row " << i;
    if (rows[i].status >= 0) vxm_close(vi);
  }
}

TEST_F(Replies, ConfigurationIsCheckedWhole) {
  const Row rows[] = {
      {"\"VOLT +1.000000E+01,+3.000000E-06\"", VI_SUCCESS},
      {"VOLT +1.000000E+01,+3.000000E-06", VI_SUCCESS},
      {"\"VOLT:AC +1.000000E+00,+3.000000E-07\"", VI_SUCCESS},
      {"\"FRES +1.000000E+08,+3.000000E+01\"", VI_SUCCESS},
      {"", VI_ERROR_INV_RESPONSE},
      {"\"\"", VI_ERROR_INV_RESPONSE},
      {"\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01,+3.000000E-06", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01,\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01,+3.000000E-06\"\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01,+3.000000E-06,+1\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT ten,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+03,+3.000000E-04\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E-02,+3.000000E-09\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT -1.000000E+01,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01,-3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT 1e999,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"\"FREQ +1.000000E+01,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"\"XYZZY\"", VI_ERROR_INV_RESPONSE},
      {"\"V\xCFLT +1.000000E+01,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"\"VOLT\t+1.000000E+01,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E+00", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1" + OVER_LONG + "\"", VI_ERROR_INV_RESPONSE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    fakevisa::Script("CONF?", {Line(rows[i].reply)});
    ViInt16 function = 9, autoRange = 9;
    ViReal64 range = 9;
    EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), rows[i].status) << "row " << i;
    if (rows[i].status < 0) {
      EXPECT_EQ(function, 0) << "row " << i;
      EXPECT_EQ(range, 0.0) << "row " << i;
    }
  }
}

// The SCPI spellings of a function name, and what each model may name: a function the
// driver does not select is reported as another function, with no range, and succeeds.
TEST(ConfigurationReplies, NameTheFunctionsOfTheModelInAnySpelling) {
  const char *const HP = "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00";
  const char *const BK = "VXM,BK-9,1,1.1";
  struct Case {
    const char *identity, *reply;
    ViStatus status;
    ViInt16 function;
    double range;
  };
  const Case cases[] = {
      {HP, "\"VOLT +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_VDC, 10},
      {HP, "\"VOLT:DC +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_VDC, 10},
      {HP, "VOLTage:DC +1.000000E+02,+1.000000E-04", VI_SUCCESS, VXM_FUNC_VDC, 100},
      {HP, "\"volt +1.000000E-01,+1.000000E-07\"", VI_SUCCESS, VXM_FUNC_VDC, 0.1},
      {HP, "\"Voltage +3.000000E+02,+3.000000E-04\"", VI_SUCCESS, VXM_FUNC_VDC, 300},
      {HP, "\"CURR:DC +1.000000E+00,+1.000000E-06\"", VI_SUCCESS, VXM_FUNC_IDC, 1},
      {HP, "\"CURRENT +3.000000E+00,+3.000000E-06\"", VI_SUCCESS, VXM_FUNC_IDC, 3},
      {HP, "\"RESistance +1.000000E+03,+1.000000E-03\"", VI_SUCCESS, VXM_FUNC_RES, 1e3},
      {HP, "\"FRES +1.000000E+08,+1.000000E+02\"", VI_SUCCESS, VXM_FUNC_FRES, 1e8},
      {HP, "\"FRESISTANCE +1.000000E+02,+1.000000E-04\"", VI_SUCCESS, VXM_FUNC_FRES, 100},
      {HP, "\"VOLT:AC +1.000000E+00,+1.000000E-06\"", VI_SUCCESS, VXM_FUNC_VAC, 1},
      {HP, "\"VOLT:RAT +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"VOLT:DC:RAT +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"VOLTAGE:RATIO +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"CURR:AC +1.000000E+00,+1.000000E-06\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"CURRent:AC +1.000000E+00,+1.000000E-06\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"FREQ +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"FREQuency\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "PER", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      {HP, "\"PERIOD +1.000000E+01,+1.000000E-05\"", VI_SUCCESS, VXM_FUNC_OTHER, 0},
      // Not SCPI function names, or not this model's functions.
      {HP, "\"TEMP +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLTA +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOL +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLT: +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\":VOLT +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLT::DC +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLT:DC:AC +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLT:RAT:DC +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"DC:VOLT +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLT:CURR +1.000000E+01,+1.000000E-05\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"RES:AC +1.000000E+03,+1.000000E-03\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"AC\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {HP, "\"VOLT:DC +1.000000E+03,+1.000000E-03\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {BK, "\"CURR:AC +1.000000E+00,+3.000000E-07\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {BK, "\"VOLT:RAT +1.000000E+00,+3.000000E-07\"", VI_ERROR_INV_RESPONSE, 0, 0},
      {BK, "\"CURR:DC +1.000000E+00,+3.000000E-07\"", VI_SUCCESS, VXM_FUNC_IDC, 1},
  };
  for (const Case &c : cases) {
    fakevisa::Reset();
    fakevisa::Script("*IDN?", {Line(c.identity)});
    fakevisa::Script("CONF?", {Line(c.reply)});
    ViSession vi = VI_NULL;
    ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_FALSE, &vi), VI_SUCCESS);
    ViInt16 function = 9, autoRange = 9;
    ViReal64 range = 9;
    EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), c.status) << c.reply;
    EXPECT_EQ(function, c.function) << c.reply;
    EXPECT_EQ(range, c.range) << c.reply;
    vxm_close(vi);
  }
}

TEST_F(Replies, ReadingIsCheckedWhole) {
  const Row rows[] = {
      {"+1.23456700E+00", VI_SUCCESS},
      {"-1.234567E-03", VI_SUCCESS},
      {" +1.2E+03 ", VI_SUCCESS},
      {"-0.00000000E+00", VI_SUCCESS},
      {"+9.9E+37", VXM_WARN_OVERLOAD},
      {"-5E+00", VI_SUCCESS},
      {"+9.90000000E+37", VXM_WARN_OVERLOAD},
      {"-9.90000000E+37", VXM_WARN_OVERLOAD},
      // The HP E1412A's manual: its overload, and readings of its two lengths.
      {"9.90000000E+37", VXM_WARN_OVERLOAD},
      {"+1.23456E+00", VI_SUCCESS},
      {"-1.234567E-03", VI_SUCCESS},
      // IEEE 488.2 NR3: the mantissa's sign is optional, the E may be lower case.
      {"1.23456700E+00", VI_SUCCESS},
      {"+1.23456700e+00", VI_SUCCESS},
      {"9.9e+37", VXM_WARN_OVERLOAD},
      {"", VI_ERROR_INV_RESPONSE},
      // Cut: "+1.23456700E+03" read as 1.2345 or 1.2 would be a wrong reading, not a bad one.
      {"+1.2345", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E+0", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E+", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E", VI_ERROR_INV_RESPONSE},
      {"+1.", VI_ERROR_INV_RESPONSE},
      {"+1", VI_ERROR_INV_RESPONSE},
      {"-0", VI_ERROR_INV_RESPONSE},
      {"9.90000000E+3", VI_ERROR_INV_RESPONSE},
      {"1.23456700e", VI_ERROR_INV_RESPONSE},
      {"1.2345", VI_ERROR_INV_RESPONSE},
      {"1", VI_ERROR_INV_RESPONSE},
      // Not the instrument's form.
      {"+12.3456700E+00", VI_ERROR_INV_RESPONSE},
      {"+.123456700E+01", VI_ERROR_INV_RESPONSE},
      {".123456700E+01", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E00", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E+000", VI_ERROR_INV_RESPONSE},
      {"+1,23456700E+00", VI_ERROR_INV_RESPONSE},
      {"+1.23456700E+00,+1.2", VI_ERROR_INV_RESPONSE},
      {"+1.2 3", VI_ERROR_INV_RESPONSE},
      {"+-1", VI_ERROR_INV_RESPONSE},
      {"ON", VI_ERROR_INV_RESPONSE},
      {"\"VOLT +1.000000E+01,+3.000000E-06\"", VI_ERROR_INV_RESPONSE},
      {"+1.00000000E+38", VI_ERROR_INV_RESPONSE},
      {"+1.0E+99", VI_ERROR_INV_RESPONSE},
      {"1e400", VI_ERROR_INV_RESPONSE},
      {"nan", VI_ERROR_INV_RESPONSE},
      {"inf", VI_ERROR_INV_RESPONSE},
      {"+1.2\xB3", VI_ERROR_INV_RESPONSE},
      {"+1" + OVER_LONG, VI_ERROR_INV_RESPONSE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    fakevisa::Script("READ?", {Line(rows[i].reply)});
    ViInt32 overloaded = 5;
    ViReal64 reading = 5;
    EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), rows[i].status) << "row " << i;
    if (rows[i].status < 0) {
      EXPECT_EQ(reading, 0.0) << "row " << i;
    }
  }
  fakevisa::Script("READ?", {Line("-1.234567E-03")});
  ViInt32 overloaded = 5;
  ViReal64 reading = 0;
  ASSERT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(reading, -1.234567e-3);
  EXPECT_EQ(overloaded, 0);
}

TEST_F(Replies, SelfTestCodeIsAnIntegerOfSixteenBits) {
  struct SelfTestRow {
    std::string reply;
    ViStatus status;
    ViInt16 code;
  };
  const SelfTestRow rows[] = {
      {"+0", VI_SUCCESS, 0},
      {"+7", VI_SUCCESS, 7},
      {"+32767", VI_SUCCESS, 32767},
      {"-32768", VI_SUCCESS, -32768},
      {"+32768", VI_ERROR_INV_RESPONSE, 0},
      {"-32769", VI_ERROR_INV_RESPONSE, 0},
      {"1e10", VI_ERROR_INV_RESPONSE, 0},
      {"-1e300", VI_ERROR_INV_RESPONSE, 0},
      {"0.5", VI_ERROR_INV_RESPONSE, 0},
      {"", VI_ERROR_INV_RESPONSE, 0},
      {"PASS", VI_ERROR_INV_RESPONSE, 0},
      {"+0,+0", VI_ERROR_INV_RESPONSE, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    fakevisa::Script("*TST?", {Line(rows[i].reply)});
    ViInt16 code = 99;
    ViChar message[256];
    EXPECT_EQ(vxm_self_test(vi, &code, message), rows[i].status) << "row " << i;
    EXPECT_EQ(code, rows[i].code) << "row " << i;
    if (rows[i].status < 0) {
      EXPECT_STREQ(message, "Самоконтроль не выполнен: Неверный ответ прибора") << "row " << i;
    }
  }
}

TEST_F(Replies, SwitchStatesAreZeroOrOne) {
  const Row rows[] = {
      {"0", VI_SUCCESS}, {"1", VI_SUCCESS}, {"+1", VI_SUCCESS},
      {"", VI_ERROR_INV_RESPONSE}, {"2", VI_ERROR_INV_RESPONSE}, {"-1", VI_ERROR_INV_RESPONSE},
      {"0.5", VI_ERROR_INV_RESPONSE}, {"ON", VI_ERROR_INV_RESPONSE}, {"1,0", VI_ERROR_INV_RESPONSE},
      {"1\x01", VI_ERROR_INV_RESPONSE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    fakevisa::Script("CAL:ZERO:AUTO?", {Line(rows[i].reply)});
    fakevisa::Script("VOLT:DC:RANG:AUTO?", {Line(rows[i].reply)});
    ViInt16 state = 9;
    EXPECT_EQ(vxm_calZeroAuto_Q(vi, &state), rows[i].status) << "row " << i;
    ViInt16 function = 9, autoRange = 9;
    ViReal64 range = 9;
    EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), rows[i].status) << "row " << i;
    if (rows[i].status < 0) {
      EXPECT_EQ(state, 0) << "row " << i;
    }
  }
}

TEST_F(Replies, ErrorEntriesAreCodeAndQuotedText) {
  const Row rows[] = {
      {"+0,\"No error\"", VI_SUCCESS},
      {"0,\"\"", VI_SUCCESS},
      {"-222,\"Data out of range\"", VXM_ERROR_INSTRUMENT},
      {"-113,\"Undefined header; \"\"FOO\"\"\"", VXM_ERROR_INSTRUMENT},
      {"", VI_ERROR_INV_RESPONSE},
      {"-222,\"Data out", VI_ERROR_INV_RESPONSE},
      {"-222", VI_ERROR_INV_RESPONSE},
      {"\"No error\"", VI_ERROR_INV_RESPONSE},
      {"-222,Data out of range", VI_ERROR_INV_RESPONSE},
      {"-222,\"a\"b\"", VI_ERROR_INV_RESPONSE},
      {"-222,\"a\"\"", VI_ERROR_INV_RESPONSE},
      {"1e10,\"x\"", VI_ERROR_INV_RESPONSE},
      {"-2.5,\"x\"", VI_ERROR_INV_RESPONSE},
      {"+0,\"No error\"" + OVER_LONG, VI_ERROR_INV_RESPONSE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    fakevisa::Script("SYST:ERR?", {Line(rows[i].reply)});
    EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), rows[i].status) << "row " << i;
  }
}

TEST_F(Replies, ARefusedAnswerIsQuotedInTheMessage) {
  fakevisa::Script("CONF?", {Line("")});
  ViInt16 function, autoRange;
  ViReal64 range;
  ASSERT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_ERROR_INV_RESPONSE);
  EXPECT_EQ(Message(vi, VI_ERROR_INV_RESPONSE), "Неверный ответ прибора: на запрос CONF? получено \"\"");

  fakevisa::Script("READ?", {Line("+1.2\"\\\x9F" + std::string(80, '7'))});
  ViInt32 overloaded;
  ViReal64 reading;
  ASSERT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_ERROR_INV_RESPONSE);
  EXPECT_EQ(Message(vi, VI_ERROR_INV_RESPONSE),
            "Неверный ответ прибора: на запрос READ? получено \"+1.2\\\"\\\\\\x9F" + std::string(68, '7') +
                "...\"");

  fakevisa::Script("READ?", {Line(OVER_LONG)});
  ASSERT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_ERROR_INV_RESPONSE);
  EXPECT_EQ(Message(vi, VI_ERROR_INV_RESPONSE),
            "Неверный ответ прибора: на запрос READ? получен ответ длиннее 255 байт");
  // The rest of the long answer was read away: the next query gets its own answer.
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
}

// After a timeout the device is cleared and the error queue read, so that what the
// instrument queued is reported with the call that timed out and never with a later one.
TEST_F(Replies, ATimeoutIsFollowedByAClearAndTheErrorQueue) {
  fakevisa::Script("READ?", {fakevisa::Silence()});
  fakevisa::Script("SYST:ERR?", {Line("-230,\"Data corrupt or stale\""), Line("-350,\"Queue overflow\"")});
  ViInt32 overloaded;
  ViReal64 reading;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(vi, VXM_ERROR_INSTRUMENT), "Ошибка прибора: -230,\"Data corrupt or stale\"");
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);
}

TEST_F(Replies, AnErrorCheckThatTimesOutStillReadsTheQueue) {
  fakevisa::Script("SYST:ERR?", {fakevisa::Silence(), Line("-222,\"Data out of range\"")});
  EXPECT_EQ(vxm_reset(vi), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(vi, VXM_ERROR_INSTRUMENT), "Ошибка прибора: -222,\"Data out of range\"");
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);

  fakevisa::Script("SYST:ERR?", {fakevisa::Silence()});
  EXPECT_EQ(vxm_reset(vi), VI_ERROR_TMO) << "an empty queue leaves the timeout";
}

TEST_F(Replies, AnErrorEntryThatDoesNotParseEmptiesTheQueue) {
  fakevisa::Script("SYST:ERR?", {Line("-222,\"Data out"), Line("-113,\"Undefined header\"")});
  size_t before = fakevisa::Sent().size();
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_ERROR_INV_RESPONSE);
  std::vector<std::string> sent(fakevisa::Sent().begin() + before, fakevisa::Sent().end());
  EXPECT_EQ(sent, (std::vector<std::string>{"CONF:RES", "SYST:ERR?", "*CLS"}));
}

TEST_F(Replies, AQueueThatCannotBeReadAfterATimeoutIsEmptiedUnread) {
  fakevisa::Script("CONF?", {fakevisa::Silence()});
  fakevisa::Script("SYST:ERR?", {fakevisa::Silence()});
  ViInt16 function, autoRange;
  ViReal64 range;
  size_t before = fakevisa::Sent().size();
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_ERROR_TMO);
  std::vector<std::string> sent(fakevisa::Sent().begin() + before, fakevisa::Sent().end());
  EXPECT_EQ(sent, (std::vector<std::string>{"CONF?", "viClear", "SYST:ERR?", "viClear", "*CLS"}));
}

}  // namespace
