// Faults injected from the station file: viOpen, attributes, viFindNext, SCPI commands
// that err or hang, and readings slower than the session's timeout.
#include <chrono>

#include "platform/visasim/sim_station.h"
#include "tests/platform/visasim/sim_fixture.h"

namespace {

const char *kFaulty = R"(
resources:
  - descriptor: VXI0::1::INSTR
    slot: 1
    mainframe_la: 0
    la: 1
    model_code: 324
    device: dmm
    reading_time: 0
    faults:
      - {command: "READ?", kind: error, from: 2}
      - {command: "*RST", kind: timeout}
      - {command: "CALibration:ZERO:AUTO", kind: error, from: 2, times: forever, error: '-221,"Settings conflict"'}
      - {command: "*tst?", kind: timeout, times: forever}
      - {command: "CONF:VOLT", kind: timeout, from: 2}
  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 324, faults: [{open: 0xBFFF0072}]}
  - {descriptor: VXI0::3::INSTR, slot: 3, mainframe_la: 0, la: 3, model_code: 324,
     faults: [{open: VI_SUCCESS_DEV_NPRESENT}]}
  - {descriptor: VXI0::7::INSTR, slot: 7, mainframe_la: 0, la: 7, model_code: 324,
     faults: [{open: VI_ERROR_RSRC_BUSY, from: 2, times: once}]}
  - descriptor: VXI0::4::INSTR
    slot: 4
    mainframe_la: 0
    la: 4
    model_code: 579
    faults:
      - {attribute: slot, status: VI_ERROR_NSUP_ATTR}
      - {attribute: model_code, status: -1073807298}
  - {descriptor: VXI0::5::INSTR, slot: 5, mainframe_la: 0, la: 5, model_code: 324, find_next: VI_ERROR_IO}
  - {descriptor: VXI0::6::INSTR, slot: 6, mainframe_la: 0, la: 6, model_code: 324, device: dmm,
     reading_time: 10}
)";

TEST(Faults, OpenFailsWithItsStatusOrOpensWithItsWarning) {
  ViSession rm = start_station(kFaulty);
  ViSession vi = 77;
  EXPECT_EQ(viOpen(rm, "VXI0::2::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_BUSY);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_EQ(viOpen(rm, "VXI0::2::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_BUSY);  // for good
  EXPECT_EQ(viOpen(rm, "VXI0::3::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS_DEV_NPRESENT);
  EXPECT_NE(vi, VI_NULL);
  // From the second call, once: the search can open it, the next user cannot.
  std::vector<ViStatus> statuses;
  for (int i = 0; i < 3; ++i) {
    statuses.push_back(viOpen(rm, "VXI0::7::INSTR", VI_NO_LOCK, 0, &vi));
    if (vi != VI_NULL) viClose(vi);
  }
  EXPECT_EQ(statuses, (std::vector<ViStatus>{VI_SUCCESS, VI_ERROR_RSRC_BUSY, VI_SUCCESS}));
  viClose(rm);
}

TEST(Faults, AnAttributeGivesItsStatusAndLeavesTheValueAlone) {
  ViSession rm = start_station(kFaulty);
  ViSession vi = open_instr(rm, "VXI0::4::INSTR");
  ViInt16 v = 1234;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SLOT, &v), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MODEL_CODE, &v), VI_ERROR_IO);
  EXPECT_EQ(v, 1234);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_VXI_LA, &v), VI_SUCCESS);
  EXPECT_EQ(v, 4);
  viClose(rm);
}

TEST(Faults, FindNextFailsWhereItWouldReturnTheFaultyEntry) {
  ViSession rm = start_station(kFaulty);
  ViFindList list;
  ViUInt32 count;
  char desc[VI_FIND_BUFLEN];
  ASSERT_EQ(viFindRsrc(rm, "?*INSTR", &list, &count, desc), VI_SUCCESS);
  EXPECT_EQ(count, 7u);
  std::vector<ViStatus> statuses;
  for (ViUInt32 i = 1; i < count; ++i) statuses.push_back(viFindNext(list, desc));
  EXPECT_EQ(statuses,
            (std::vector<ViStatus>{VI_SUCCESS, VI_SUCCESS, VI_SUCCESS, VI_SUCCESS, VI_ERROR_IO, VI_SUCCESS}));
  EXPECT_STREQ(desc, "VXI0::6::INSTR");
  viClose(rm);

  rm = start_station("find_next: 0xBFFF003E\nresources: [{descriptor: VXI0::1::INSTR, slot: 1, "
                     "mainframe_la: 0, la: 1, model_code: 1}, {descriptor: VXI0::2::INSTR, slot: 2, "
                     "mainframe_la: 0, la: 2, model_code: 1}]\n");
  ASSERT_EQ(viFindRsrc(rm, "?*", &list, &count, desc), VI_SUCCESS);
  EXPECT_STREQ(desc, "VXI0::1::INSTR");
  EXPECT_EQ(viFindNext(list, desc), VI_ERROR_IO);
  viClose(rm);
}

TEST(Faults, ACommandErrsFromItsNthCallOnceOrForGoodWithoutBeingExecuted) {
  ViSession rm = start_station(kFaulty);
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  EXPECT_EQ(query(vi, "READ?").substr(0, 3), "+1.");
  EXPECT_EQ(query(vi, "READ?"), kTimeout);
  EXPECT_EQ(query(vi, "SYST:ERR?"), "-222,\"Data out of range\"");
  EXPECT_EQ(query(vi, "READ?").substr(0, 3), "+1.");

  EXPECT_EQ(query(vi, "CAL:ZERO:AUTO OFF;CAL:ZERO:AUTO?"), "0");
  EXPECT_EQ(query(vi, "cal:zero:auto on;cal:zero:auto?"), "0");
  EXPECT_EQ(query(vi, "CAL:ZERO:AUTO ON;CAL:ZERO:AUTO?"), "0");
  EXPECT_EQ(query(vi, "SYST:ERR?;SYST:ERR?;SYST:ERR?"),
            "-221,\"Settings conflict\";-221,\"Settings conflict\";+0,\"No error\"");
  viClose(rm);
}

TEST(Faults, AHangingCommandSilencesTheNextQueryAndViClearRecovers) {
  ViSession rm = start_station(kFaulty);
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  // A query that hangs takes the answers of its whole line with it, for good here.
  EXPECT_EQ(query(vi, "*TST?"), kTimeout);
  EXPECT_EQ(query(vi, "*IDN?;*TST?"), kTimeout);
  EXPECT_EQ(query(vi, "*IDN?").substr(0, 4), "VXM,");

  // A command that hangs: the query after it gets no answer, the one after that does.
  EXPECT_EQ(query(vi, "CONF:CURR;*RST;*OPC?"), kTimeout);
  EXPECT_EQ(query(vi, "FUNC?"), "\"CURR\"");  // *RST was not executed
  EXPECT_EQ(send(vi, "*RST"), VI_SUCCESS);   // its second call works
  EXPECT_EQ(query(vi, "FUNC?"), "\"VOLT\"");

  EXPECT_EQ(send(vi, "CONF:VOLT 1"), VI_SUCCESS);
  EXPECT_EQ(send(vi, "CONF:VOLT 1"), VI_SUCCESS);  // hangs
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  EXPECT_EQ(query(vi, "*OPC?"), "1");
  viClose(rm);
}

TEST(Faults, AReadingSlowerThanTheTimeoutTimesOutAtOnce) {
  ViSession rm = start_station(kFaulty);
  ViSession vi = open_instr(rm, "VXI0::6::INSTR");
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
  EXPECT_EQ(query(vi, "READ?"), kTimeout);
  EXPECT_EQ(query(vi, "*OPC?"), "1");  // the instrument still answers what takes no time
  viClose(rm);
}

const char *kReplies = R"(
resources:
  - descriptor: VXI0::1::INSTR
    slot: 1
    mainframe_la: 0
    la: 1
    model_code: 324
    device: dmm
    identity: VXM,VK-9,1,1.0
    reading_time: 0
    noise: 0
    faults:
      - {command: "CONF?", kind: reply, reply: empty, from: 2}
      - {command: "*IDN?", kind: reply, reply: garbled}
      - {command: "*IDN?", kind: reply, reply: wrong_type, from: 2}
      - {command: "READ?", kind: reply, reply: truncated, times: forever}
      - {command: "SYST:ERR?", kind: reply, reply: overlong}
      - {command: "*TST?", kind: reply, reply: wrong_type}
      - {command: "FUNC?", kind: stall, from: 2}
)";

TEST(Faults, AQueryAnswersEmptyGarbledTruncatedOverLongOrOfTheWrongType) {
  ViSession rm = start_station(kReplies);
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  EXPECT_EQ(query(vi, "CONF?"), "\"VOLT +1.000000E+01,+3.000000E-06\"");
  EXPECT_EQ(query(vi, "CONF?"), "");
  EXPECT_EQ(query(vi, "CONF?"), "\"VOLT +1.000000E+01,+3.000000E-06\"") << "once";
  std::string garbled = "VXM,VK-9,1,1.0";
  for (char &c : garbled) c = (char)(c | 0x80);
  EXPECT_EQ(query(vi, "*IDN?"), garbled);
  EXPECT_EQ(query(vi, "*IDN?"), "+1.00000000E+00");
  EXPECT_EQ(query(vi, "*TST?"), "ON");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(query(vi, "READ?"), "+1.2345") << "for good";
  std::string overlong = query(vi, "SYST:ERR?");
  EXPECT_EQ(overlong.size(), 1000u);
  EXPECT_EQ(overlong.substr(0, 15), "+0,\"No error\"99");
  EXPECT_EQ(overlong.find_first_not_of('9', 13), std::string::npos);
  EXPECT_EQ(query(vi, "*IDN?;SYST:ERR?"), "VXM,VK-9,1,1.0;+0,\"No error\"");
  viClose(rm);
}

// A stalled instrument holds the read for the session's timeout, as a real silence does.
TEST(Faults, AStallWaitsTheSessionsTimeoutAndViClearRecovers) {
  ViSession rm = start_station(kReplies);
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
  EXPECT_EQ(query(vi, "FUNC?"), "\"VOLT\"");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(query(vi, "FUNC?"), kTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(receive(vi), kTimeout) << "nothing pending, and no longer stalled";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(query(vi, "FUNC?"), "\"VOLT\"");
  viClose(rm);
}

TEST(Faults, StatusesAreWrittenAsNamesHexadecimalOrDecimal) {
  for (const char *s : {"VI_ERROR_RSRC_BUSY", "0xBFFF0072", "0xbfff0072", "-1073807246", "3221160050"}) {
    std::string path = write_station_file(std::string("resources: [{descriptor: VXI0::1::INSTR, slot: 1, "
                                                      "mainframe_la: 0, la: 1, model_code: 1, faults: [{open: ") +
                                          s + "}]}]\n");
    SimStation st;
    std::string message;
    ASSERT_EQ(sim_load_station(path, &st, &message), VI_SUCCESS) << s << ": " << message;
    EXPECT_EQ(st.resources[0].open_fault, VI_ERROR_RSRC_BUSY) << s;
  }
}

}  // namespace
