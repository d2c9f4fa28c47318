// The simulated multimeter through viWrite and viRead: message I/O as VISA does it, the
// SCPI command set with its ranges, readings and error queue.
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "tests/platform/visasim/sim_fixture.h"
#include "tests/support/comma_locale.h"

namespace {

const char *kMeter = R"(
resources:
  - descriptor: VXI0::24::INSTR
    slot: 3
    mainframe_la: 0
    la: 24
    model_code: 324
    device: dmm
    identity: VXM,VK-9,1,1.0
    signal: {volt: 1.234567, volt_ac: 0.05, curr: -0.5, res: 150000, fres: 99}
    noise: 0
    reading_time: 0
  - {descriptor: VXI0::0::INSTR, slot: 0, mainframe_la: 0, la: 0, model_code: 1}
)";

TEST(MessageIo, ReadEndsAtEndTermCharOrCountAndTimesOutAtOnceWhenNothingIsPending) {
  ViSession rm = start_station(kMeter);
  ViSession vi = open_instr(rm, "VXI0::24::INSTR");
  char buf[64];
  ViUInt32 n = 99;
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_ERROR_TMO);
  EXPECT_EQ(n, 0u);

  // The terminator goes with the last byte; without termination character it ends in END.
  ASSERT_EQ(send(vi, "*IDN?\n"), VI_SUCCESS);
  EXPECT_EQ(viRead(vi, (ViBuf)buf, 5, &n), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(std::string(buf, n), "VXM,V");
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_SUCCESS);
  EXPECT_EQ(std::string(buf, n), "K-9,1,1.0\n");
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_ERROR_TMO);

  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(send(vi, "*IDN?"), VI_SUCCESS);
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(buf, n), "VXM,VK-9,1,1.0\n");
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, ','), VI_SUCCESS);
  ASSERT_EQ(send(vi, "*IDN?"), VI_SUCCESS);
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(std::string(buf, n), "VXM,");
  viClose(rm);
}

TEST(MessageIo, ANewMessageDropsAnUnreadAnswerAndQueriesOfOneLineAnswerTogether) {
  ViSession rm = start_station(kMeter);
  ViSession vi = open_instr(rm, "VXI0::24::INSTR");
  ViUInt32 n = 0;
  ASSERT_EQ(viWrite(vi, (ViConstBuf) "*IDN?", 5, &n), VI_SUCCESS);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(query(vi, "*OPC?"), "1");
  EXPECT_EQ(query(vi, "*IDN?;*OPC?; FUNC?"), "VXM,VK-9,1,1.0;1;\"VOLT\"");
  EXPECT_EQ(query(vi, "SYST:ERR?"), "+0,\"No error\"");
  viClose(vi);

  // A resource without a simulated device has no message I/O.
  vi = open_instr(rm, "VXI0::0::INSTR");
  char buf[8];
  EXPECT_EQ(viWrite(vi, (ViConstBuf) "*IDN?", 5, &n), VI_ERROR_NSUP_OPER);
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_ERROR_NSUP_OPER);
  EXPECT_EQ(viClear(vi), VI_ERROR_NSUP_OPER);
  viClose(rm);
}

// One exchange: a line sent and its answer (nullopt: none comes, the read times out).
struct Step {
  const char *send;
  std::optional<std::string> answer;
};
struct Script {
  const char *name;
  std::vector<Step> steps;
};

const std::string kNoError = "+0,\"No error\"";
const std::nullopt_t none = std::nullopt;

const Script kScripts[] = {
    {"power-on state is the reset state",
     {{"CONF?", "\"VOLT +1.000000E+01,+3.000000E-06\""},
      {"FUNC?", "\"VOLT\""},
      {"VOLT:RANG:AUTO?", "1"},
      {"CAL:ZERO:AUTO?", "1"},
      {"INP:IMP:AUTO?", "0"},
      {"SYST:ERR?", kNoError}}},
    {"short and long forms, any case, optional nodes",
     {{"configure:voltage:dc 0.5", none},
      {"CONF?", "\"VOLT +1.000000E+00,+3.000000E-07\""},
      {"sense:voltage:dc:range?", "+1.000000E+00"},
      {"VOLTAGE:RANGE:AUTO?", "0"},
      {":SENS:VOLT:RANG 100", none},
      {"Volt:Dc:Rang?", "+1.000000E+02"},
      {"SYST:ERR?", kNoError}}},
    {"a range value selects the smallest range holding it, up to 120 % of the largest",
     {{"VOLT:RANG 0.1", none}, {"VOLT:RANG?", "+1.000000E-01"},
      {"VOLT:RANG 0.11", none}, {"VOLT:RANG?", "+1.000000E+00"},
      {"VOLT:RANG 360", none}, {"VOLT:RANG?", "+3.000000E+02"},
      {"VOLT:RANG 361", none}, {"VOLT:RANG?", "+3.000000E+02"},
      {"SYST:ERR?", "-222,\"Data out of range\""},
      {"VOLT:RANG MIN", none}, {"VOLT:RANG?", "+1.000000E-01"},
      {"VOLT:RANG MAXIMUM", none}, {"VOLT:RANG?", "+3.000000E+02"},
      {"CONF:CURR 0.02", none}, {"CONF?", "\"CURR +1.000000E-01,+3.000000E-08\""},
      {"CURR:RANG 3.6", none}, {"CURR:RANG?", "+3.000000E+00"},
      {"CURR:RANG 3.7", none}, {"SYST:ERR?", "-222,\"Data out of range\""},
      {"CONF:RES 5000", none}, {"CONF?", "\"RES +1.000000E+04,+3.000000E-03\""},
      {"CONF:FRES MAX", none}, {"CONF?", "\"FRES +1.000000E+08,+3.000000E+01\""},
      {"RES:RANG 2E8", none}, {"SYST:ERR?", "-222,\"Data out of range\""},
      {"CONF:VOLT:AC 300,MIN", none}, {"CONF?", "\"VOLT:AC +3.000000E+02,+9.000000E-05\""},
      {"SYST:ERR?", kNoError}}},
    {"autorange takes the smallest range holding the signal within 120 %",
     {{"CONF:VOLT:AC", none}, {"CONF?", "\"VOLT:AC +1.000000E-01,+3.000000E-08\""},
      {"CONF:CURR DEF", none}, {"CONF?", "\"CURR +1.000000E+00,+3.000000E-07\""},
      {"CONF:RES AUTO", none}, {"CONF?", "\"RES +1.000000E+06,+3.000000E-01\""},
      {"CONF:FRES", none}, {"CONF?", "\"FRES +1.000000E+02,+3.000000E-05\""},
      {"CONF:VOLT", none}, {"VOLT:RANG:AUTO?", "1"}, {"VOLT:RANG?", "+1.000000E+01"}}},
    {"readings, and overload beyond 120 % of the range",
     {{"READ?", "+1.23456700E+00"},
      {"VOLT:RANG 1", none}, {"READ?", "+9.90000000E+37"},
      {"CONF:CURR", none}, {"READ?", "-5.00000000E-01"},
      {"CONF:FRES 100", none}, {"READ?", "+9.90000000E+01"},
      {"CONF:RES 100", none}, {"READ?", "+9.90000000E+37"}}},
    {"functions by name, quoted",
     {{"FUNC \"CURR\"", none}, {"FUNC?", "\"CURR\""},
      {"SENS:FUNC 'FRES'", none}, {"FUNC?", "\"FRES\""},
      {"FUNCtion \"VOLT:AC\"", none}, {"FUNC?", "\"VOLT:AC\""},
      {"FUNC \"voltage:dc\"", none}, {"FUNC?", "\"VOLT\""},
      {"FUNC \"DIODE\"", none}, {"FUNC?", "\"VOLT\""},
      {"SYST:ERR?", "-224,\"Illegal parameter value\""}}},
    {"switching autorange off keeps the range it had",
     {{"VOLT:RANG:AUTO OFF", none}, {"VOLT:RANG:AUTO?", "0"}, {"VOLT:RANG?", "+1.000000E+01"},
      {"VOLT:RANG:AUTO 1", none}, {"VOLT:RANG:AUTO?", "1"},
      {"VOLT:RANG:AUTO MAYBE", none}, {"SYST:ERR?", "-224,\"Illegal parameter value\""},
      {"CURR:RANG:AUTO 0", none}, {"CURR:RANG?", "+1.000000E+00"}, {"CURR:RANG:AUTO?", "0"}}},
    {"autozero and automatic input impedance",
     {{"CAL:ZERO:AUTO OFF", none}, {"CAL:ZERO:AUTO?", "0"},
      {"CALibration:ZERO:AUTO 1", none}, {"calibration:zero:auto?", "1"},
      {"INP:IMP:AUTO ON", none}, {"INPut:IMPedance:AUTO?", "1"},
      {"INP:IMP:AUTO", none}, {"SYST:ERR?", "-109,\"Missing parameter\""},
      {"*RST", none}, {"CAL:ZERO:AUTO?", "1"}, {"INP:IMP:AUTO?", "0"}}},
    {"unknown headers, queries without a query form, stray parameters",
     {{"FOO", none}, {"CONF:VOLT?", none}, {"*RST 5", none}, {"READ? 5", none},
      {"CONF:VOLT 1,2,3", none}, {"VOLT:RANG ten", none},
      {"SYST:ERR?", "-113,\"Undefined header\""},
      {"SYST:ERR?", "-113,\"Undefined header\""},
      {"SYST:ERR?", "-108,\"Parameter not allowed\""},
      {"SYST:ERR?", "-108,\"Parameter not allowed\""},
      {"SYST:ERR?", "-108,\"Parameter not allowed\""},
      {"SYSTEM:ERROR:NEXT?", "-224,\"Illegal parameter value\""},
      {"SYST:ERR?", kNoError}}},
    {"the error queue holds 20, the last replaced by an overflow; *RST keeps it, *CLS clears it",
     {{"A;B;C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y", none}, {"*RST", none},
      {"SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?",
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\""},
      {"SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?",
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\""},
      {"SYST:ERR?", "-350,\"Queue overflow\""},
      {"SYST:ERR?", kNoError},
      {"BAD;*CLS", none}, {"SYST:ERR?", kNoError}}},
    {"identity and self-test",
     {{"*IDN?", "VXM,VK-9,1,1.0"}, {"*TST?", "+0"}, {"*OPC?", "1"}}},
};

// Each script on a multimeter of its own, fresh from power-on.
template <size_t N>
void RunScripts(const char *station, const char *descriptor, const Script (&scripts)[N]) {
  for (const Script &s : scripts) {
    ViSession rm = start_station(station);
    ViSession vi = open_instr(rm, descriptor);
    for (const Step &step : s.steps) {
      ASSERT_EQ(send(vi, step.send), VI_SUCCESS);
      EXPECT_EQ(receive(vi), step.answer.value_or(kTimeout)) << s.name << ": " << step.send;
    }
    viClose(rm);
  }
}

TEST(Multimeter, AnswersItsCommandSetAsScripted) { RunScripts(kMeter, "VXI0::24::INSTR", kScripts); }

// The HP E1412A as its manual describes it, with the station's defaults but for the signals.
const char *kE1412 = R"(
resources:
  - descriptor: VXI0::40::INSTR
    slot: 5
    mainframe_la: 0
    la: 40
    model_code: 579
    device: dmm
    signal: {volt: 1.234567, curr: -5, res: 150000, volt_ratio: 0.25, freq: 1000, per: 0.001, curr_ac: 0.05}
    noise: 0
    reading_time: 0
)";

const Script kManualScripts[] = {
    {"identity, and the reset state at 10 power-line cycles",
     {{"*IDN?", "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00"},
      {"CONF?", "\"VOLT +1.000000E+01,+1.000000E-05\""},
      {"CAL:ZERO:AUTO?", "1"}, {"INP:IMP:AUTO?", "0"}, {"VOLT:RANG:AUTO?", "1"},
      {"SYST:ERR?", kNoError}}},
    {"readings of seven digits; the overload as the manual writes it, 9.90000000E+37",
     {{"READ?", "+1.234567E+00"},
      {"VOLT:RANG 1", none}, {"READ?", "9.90000000E+37"},
      {"CONF:CURR 1", none}, {"READ?", "-9.90000000E+37"},
      {"CONF:CURR", none}, {"READ?", "-9.90000000E+37"}, {"CURR:RANG?", "+3.000000E+00"}}},
    {"20 % over every range but 1 % over 300 V and 3 A",
     {{"VOLT:RANG 303", none}, {"VOLT:RANG?", "+3.000000E+02"},
      {"VOLT:RANG 303.1", none}, {"SYST:ERR?", "-222,\"Data out of range\""},
      {"CURR:RANG 3.03", none}, {"CURR:RANG?", "+3.000000E+00"},
      {"CURR:RANG 3.04", none}, {"SYST:ERR?", "-222,\"Data out of range\""},
      {"RES:RANG 1.2E8", none}, {"RES:RANG?", "+1.000000E+08"},
      {"SYST:ERR?", kNoError}}},
    {"the functions the driver does not select",
     {{"CONF:VOLT:DC:RAT", none}, {"CONF?", "\"VOLT:RAT +3.000000E+02,+3.000000E-04\""},
      {"READ?", "+2.500000E-01"},
      {"CONF:FREQ", none}, {"FUNC?", "\"FREQ\""}, {"READ?", "+1.000000E+03"},
      {"CONF:PER", none}, {"READ?", "+1.000000E-03"},
      {"CONF:CURR:AC 1", none}, {"CONF?", "\"CURR:AC +1.000000E+00,+1.000000E-06\""},
      {"FUNC \"VOLT:RAT\"", none}, {"FUNC?", "\"VOLT:RAT\""},
      {"SYST:ERR?", kNoError}}},
    {"autozero ONCE reads as off; 4-wire ohms and the ratio keep it on",
     {{"CAL:ZERO:AUTO ONCE", none}, {"CAL:ZERO:AUTO?", "0"},
      {"ZERO:AUTO 1", none}, {"SENS:ZERO:AUTO ONCE", none}, {"ZERO:AUTO?", "0"},
      {"INP:IMP:AUTO ONCE", none}, {"SYST:ERR?", "-224,\"Illegal parameter value\""},
      {"CONF:FRES", none}, {"CAL:ZERO:AUTO?", "1"},
      {"CAL:ZERO:AUTO OFF", none}, {"CAL:ZERO:AUTO?", "1"},
      {"CONF:VOLT", none}, {"CAL:ZERO:AUTO OFF", none}, {"CAL:ZERO:AUTO?", "0"},
      {"FUNC \"VOLT:RAT\"", none}, {"CAL:ZERO:AUTO?", "1"},
      {"SYST:ERR?", kNoError}}},
    {"the full error queue ends in -350,\"Too many errors\"",
     {{"A;B;C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U", none},
      {"SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;"
       "SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?",
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
       "-113,\"Undefined header\""},
      {"SYST:ERR?", "-350,\"Too many errors\""}, {"SYST:ERR?", kNoError}}},
};

TEST(Multimeter, AnswersAsTheManualOfTheHpE1412A) { RunScripts(kE1412, "VXI0::40::INSTR", kManualScripts); }

// The VK-9 has none of the functions the E1412A has beyond its own.
TEST(Multimeter, RefusesTheFunctionsItsModelHasNot) {
  ViSession rm = start_station(kMeter);
  ViSession vi = open_instr(rm, "VXI0::24::INSTR");
  EXPECT_EQ(query(vi, "CONF:VOLT:RAT;CONF:FREQ;CURR:AC:RANG 1;FUNC \"PER\";FUNC?"), "\"VOLT\"");
  EXPECT_EQ(query(vi, "SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?;SYST:ERR?"),
            "-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\";"
            "-224,\"Illegal parameter value\";+0,\"No error\"");
  viClose(rm);
}

// Without a reading time of its own a reading takes the model's: two integrations of
// 10 power-line cycles at 50 Hz with autozero on, one with it off.
TEST(Multimeter, ReadsAtTheModelsSpeedWithoutAReadingTimeOfItsOwn) {
  ViSession rm = start_station(R"(
resources:
  - {descriptor: VXI0::40::INSTR, slot: 5, mainframe_la: 0, la: 40, model_code: 579, device: dmm}
)");
  ViSession vi = open_instr(rm, "VXI0::40::INSTR");
  for (auto [setup, least] : {std::pair{"CAL:ZERO:AUTO ON", 0.4}, {"CAL:ZERO:AUTO OFF", 0.2}}) {
    ASSERT_EQ(send(vi, setup), VI_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    std::string reading = query(vi, "READ?");
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reading.front(), '+') << reading;
    EXPECT_GE(took.count(), least * 0.95) << setup;
  }
  viClose(rm);
}

// Under the operators' locale, where printf and strtod would write and read a decimal comma,
// the instrument still writes its numbers with a point and reads a point in a parameter;
// a comma stays a separator.
TEST(Multimeter, WritesAndReadsDecimalPointsUnderACommaLocale) {
  ViSession rm = start_station(kE1412);  // read in the C locale: the station file is not this test's
  ViSession vi = open_instr(rm, "VXI0::40::INSTR");
  const std::string why = comma_locale::Use();
  if (!why.empty()) FAIL() << why;  // a missing locale is a failure, not a pass in "C"
  EXPECT_EQ(query(vi, "CONF?"), "\"VOLT +1.000000E+01,+1.000000E-05\"");
  EXPECT_EQ(query(vi, "READ?"), "+1.234567E+00");
  EXPECT_EQ(query(vi, "VOLT:RANG 0.11;VOLT:RANG?"), "+1.000000E+00");
  EXPECT_EQ(query(vi, "CONF:VOLT 0.1,1.0E-7;CONF?"), "\"VOLT +1.000000E-01,+1.000000E-07\"");
  EXPECT_EQ(query(vi, "SYST:ERR?"), kNoError);
  EXPECT_EQ(query(vi, "VOLT:RANG 0,11;SYST:ERR?"), "-108,\"Parameter not allowed\"");
  viClose(rm);
  comma_locale::Leave();
}

// The queue overflows only when an error arrives at a full queue: 20 errors are 20 entries.
TEST(Multimeter, ErrorQueueOverflowsOnlyPastItsSize) {
  for (int errors : {20, 21, 30}) {
    ViSession rm = start_station(kMeter);
    ViSession vi = open_instr(rm, "VXI0::24::INSTR");
    for (int i = 0; i < errors; ++i) ASSERT_EQ(send(vi, "BAD"), VI_SUCCESS);
    std::vector<std::string> entries;
    for (std::string e; (e = query(vi, "SYST:ERR?")) != kNoError && entries.size() < 40;) entries.push_back(e);
    std::vector<std::string> expected(20, "-113,\"Undefined header\"");
    if (errors > 20) expected.back() = "-350,\"Queue overflow\"";
    EXPECT_EQ(entries, expected) << errors << " errors";
    viClose(rm);
  }
}

TEST(Multimeter, NoiseVariesReadingsAroundTheSignal) {
  ViSession rm = start_station(R"(
resources:
  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324, device: dmm,
     noise: 0.001, reading_time: 0}
)");
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string r = query(vi, "READ?");
    double value = 0;
    const char *digits = r.data() + (r.rfind('+', 0) == 0);  // from_chars takes no '+'
    EXPECT_EQ(std::from_chars(digits, r.data() + r.size(), value).ec, std::errc()) << r;
    EXPECT_NEAR(value, 1.234567, 0.01) << r;
    seen.insert(r);
  }
  EXPECT_GT(seen.size(), 10u);
  viClose(rm);
}

TEST(Multimeter, StartsAndResetsInTheFunctionOfItsEntryWithItsSelfTestCode) {
  ViSession rm = start_station(R"(
resources:
  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 356, device: dmm,
     reset_function: "VOLT:AC", self_test_code: -7}
)");
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  EXPECT_EQ(query(vi, "FUNC?"), "\"VOLT:AC\"");
  EXPECT_EQ(query(vi, "CONF:CURR;*RST;FUNC?"), "\"VOLT:AC\"");
  EXPECT_EQ(query(vi, "*TST?"), "-7");
  EXPECT_EQ(query(vi, "*IDN?"), "VXM,BK-9,10001,1.0");  // the default identity follows the model
  viClose(rm);
}

}  // namespace
