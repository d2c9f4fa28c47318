// The core channel of dmm-station over the loopback: which device names link, the answers,
// device_read's ends, io_timeout, device_abort, locks across connections, and one slow
// reading that holds up no other connection.
#include <poll.h>
#include <thread>
#include "tests/platform/station/station_fixture.h"

using namespace vxi11;

StationProcess StationTest::station;

namespace {

using CoreChannel = StationTest;

TEST_F(CoreChannel, DeviceNamesLinkAsOnAGatewayToACommandModule) {
  struct Case {
    const char *device;
    int32_t error;
    const char *identity;  // the *IDN? answer when it links
  } cases[] = {
      {"gpib0,9", ERR_NONE, "VXM,DMM-STATION SYSTEM,0,1.0\n"},
      {"gpib0,9,0", ERR_NONE, "VXM,DMM-STATION SYSTEM,0,1.0\n"},
      {"gpib0,9,3", ERR_NONE, "VXM,VK-9,10024,1.0\n"},
      {"gpib0,9,5", ERR_NONE, "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00\n"},
      {"inst0", ERR_NONE, "VXM,VK-9,10024,1.0\n"},
      {"vxi0,12", ERR_NONE, "VXM,BK-9,10012,1.0\n"},
      {"gpib0,9,2", ERR_NONE, "VXM,VK-9,10016,1.0\n"},  // its manufacturer id cannot be read
      {"vxi0,40", ERR_NONE, "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00\n"},
      {"gpib0,9,8", ERR_NOT_ACCESSIBLE, nullptr},   // LA 64: a register-based instrument
      {"gpib0,9,1", ERR_NOT_ACCESSIBLE, nullptr},   // nothing at LA 8 (LA 12 has no secondary)
      {"gpib0,9,32", ERR_NOT_ACCESSIBLE, nullptr},
      {"gpib0,8,3", ERR_NOT_ACCESSIBLE, nullptr},
      {"vxi0,64", ERR_NOT_ACCESSIBLE, nullptr},
      {"inst1", ERR_NOT_ACCESSIBLE, nullptr},
      {"gpib0,9,3,1", ERR_NOT_ACCESSIBLE, nullptr},
      {"", ERR_NOT_ACCESSIBLE, nullptr},
  };
  auto c = Client();
  for (const Case &k : cases) {
    int32_t lid = 0;
    ASSERT_EQ(CreateLink(*c, k.device, &lid), k.error) << k.device;
    if (k.identity != nullptr) {
      EXPECT_EQ(Query(*c, lid, "*IDN?"), k.identity) << k.device;
    }
  }
}

TEST_F(CoreChannel, TheCommandModuleListsTheStationsDevices) {
  int32_t lid = 0;
  auto c = Linked("gpib0,9", &lid);
  struct Case {
    const char *query;
    const char *answer;
  } cases[] = {
      {"VXI:CONF:DNUM?", "+6\n"},
      {"vxi:configure:numb?", "+6\n"},
      {"VXI:CONF:DLAD?", "+0,+24,+40,+12,+16,+64\n"},
      {":VXI:CONF:LADD?", "+0,+24,+40,+12,+16,+64\n"},
      {"VXI:CONF:DLIS? 24",
       "+24,+0,+4095,+324,+3,+0,MSG,A16,#H00000000,#H00000000,READY,\"\",\"\",\"\","
       "\"MULTIMETER INSTALLED AT SECONDARY ADDR 3\"\n"},
      {"VXI:CONF:DLIS? 16",
       "+16,+0,-1,+324,+1,+0,MSG,A16,#H00000000,#H00000000,READY,\"\",\"\",\"\","
       "\"MULTIMETER INSTALLED AT SECONDARY ADDR 2\"\n"},
      {"VXI:CONF:DLIS? #H40",
       "+64,+0,+4095,+529,+8,+0,REG,A16,#H00000000,#H00000000,READY,\"\",\"\",\"\",\"\"\n"},
      {"VXI:CONF:DLIS? 0",
       "+0,-1,+4095,+4092,+0,+0,HYB,NONE,#H00000000,#H00000000,READY,\"\",\"\",\"\","
       "\"SYSTEM INSTALLED AT SECONDARY ADDR 0\"\n"},
      {"VXI:SEL 12;VXI:CONF:INF?", "+12,+4095,+356,+2,+1,-1,-1,-1,-1,-1,-1,+2,+0,-1,-1,\"\"\n"},
      {"VXI:SEL 99;VXI:CONF:INF?;SYST:ERR?", "-224,\"Illegal parameter value\"\n"},
      {"VXI:CONF:DLIS? 7;SYST:ERR?", "-224,\"Illegal parameter value\"\n"},
      {"VXI:BOGUS?;*STB?;SYST:ERR?;*STB?", "+4;-113,\"Undefined header\";+0\n"},
  };
  for (const Case &k : cases) EXPECT_EQ(Query(*c, lid, k.query), k.answer) << k.query;
  std::string all = Query(*c, lid, "VXI:CONF:DLIS?");
  EXPECT_EQ(std::count(all.begin(), all.end(), ';'), 5) << all;
}

TEST_F(CoreChannel, AReadEndsAtItsSizeAtTheTermCharOrAtTheEndOfTheAnswer) {
  int32_t lid = 0;
  auto c = Linked("gpib0,9,3", &lid);
  struct Case {
    uint32_t request_size;
    int32_t flags;
    char term_char;
    std::vector<std::pair<std::string, int32_t>> pieces;  // data, reason
  } cases[] = {
      {1 << 20, 0, '\n', {{"VXM,VK-9,10024,1.0\n", REASON_END}}},
      {8, 0, '\n', {{"VXM,VK-9", REASON_REQCNT}, {",10024,1", REASON_REQCNT}, {".0\n", REASON_END}}},
      {1 << 20, FLAG_TERMCHRSET, ',', {{"VXM,", REASON_CHR}, {"VK-9,", REASON_CHR}, {"10024,", REASON_CHR},
                                        {"1.0\n", REASON_END}}},
      // The term char as the last byte: both reasons.
      {1 << 20, FLAG_TERMCHRSET, '\n', {{"VXM,VK-9,10024,1.0\n", REASON_CHR | REASON_END}}},
      {4, FLAG_TERMCHRSET, ',', {{"VXM,", REASON_CHR | REASON_REQCNT}, {"VK-9", REASON_REQCNT}, {",", REASON_CHR}}},
  };
  for (const Case &k : cases) {
    ASSERT_EQ(Write(*c, lid, "*IDN?"), 0);
    for (const auto &[data, reason] : k.pieces) {
      std::string got;
      int32_t why = 0;
      ASSERT_EQ(Read(*c, lid, &got, &why, k.request_size, 2000, k.flags, k.term_char), 0);
      EXPECT_EQ(got, data) << "request size " << k.request_size;
      EXPECT_EQ(why, reason) << got;
    }
  }
}

TEST_F(CoreChannel, WritesArePiecesUpToEndAndAnsweredLikeTheSimulator) {
  int32_t lid = 0;
  auto c = Linked("inst0", &lid);
  ASSERT_EQ(Write(*c, lid, "*ID", 0), 0);
  ASSERT_EQ(Write(*c, lid, "N?", FLAG_END), 0);
  std::string got;
  ASSERT_EQ(Read(*c, lid, &got), 0);
  EXPECT_EQ(got, "VXM,VK-9,10024,1.0\n");
  // A line feed ends a message without END too, as IEEE 488.2 has it.
  ASSERT_EQ(Write(*c, lid, "READ?\n", 0), 0);
  ASSERT_EQ(Read(*c, lid, &got), 0);
  EXPECT_EQ(got, "+1.23456700E+00\n");
  // A bad command: its error in the status byte and the queue.
  ASSERT_EQ(Write(*c, lid, "BOGUS"), 0);
  Decoder d;
  ReadStbResp stb;
  ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, DEVICE_READSTB, [&](Encoder &e) { Put(e, GenericParms{lid, 0, 0, 1000}); }, &d));
  ASSERT_TRUE(Get(d, &stb));
  EXPECT_EQ(stb.stb & 4, 4);
  EXPECT_EQ(Query(*c, lid, "SYST:ERR?"), "-113,\"Undefined header\"\n");
}

TEST_F(CoreChannel, NothingToReadIsATimeoutOnceIoTimeoutPassedAndAClearMendsTheLink) {
  int32_t lid = 0;
  auto c = Linked("gpib0,9,5", &lid);
  struct Case {
    const char *what;
    const char *command;  // nullptr: nothing asked
    uint32_t io_timeout;
  } cases[] = {
      {"no query", nullptr, 300},
      {"a 5 s reading on a 1 s timeout", "READ?", 1000},
  };
  for (const Case &k : cases) {
    if (k.command) {
      ASSERT_EQ(Write(*c, lid, k.command), 0);
    }
    std::string got;
    int64_t start = NowMs();
    EXPECT_EQ(Read(*c, lid, &got, nullptr, 1 << 20, k.io_timeout), ERR_IO_TIMEOUT) << k.what;
    EXPECT_GE(NowMs() - start, k.io_timeout) << k.what;
    Decoder d;
    ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, DEVICE_CLEAR, [&](Encoder &e) { Put(e, GenericParms{lid, 0, 0, 1000}); }, &d));
    EXPECT_EQ(Query(*c, lid, "*IDN?"), "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00\n") << k.what;
  }
}

// Sends device_write READ? and the device_read of the 5 s reading without waiting for it.
void StartSlowReading(CoreClient &c, int32_t lid) {
  ASSERT_EQ(Write(c, lid, "READ?"), 0);
  ASSERT_TRUE(Send(c, DEVICE_CORE, DEVICE_READ, [&](Encoder &e) { Put(e, ReadParms{lid, 1 << 20, 20000, 0, 0, 0}); }));
}

bool ReplyWaiting(const CoreClient &c) {
  pollfd p{c.fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST_F(CoreChannel, ASlowReadingHoldsUpNoOtherConnection) {
  int32_t slow_lid = 0, quick_lid = 0, system_lid = 0;
  auto slow = Linked("gpib0,9,5", &slow_lid);
  auto quick = Linked("gpib0,9,3", &quick_lid);
  auto system = Linked("gpib0,9", &system_lid);
  StartSlowReading(*slow, slow_lid);
  EXPECT_EQ(Query(*quick, quick_lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
  EXPECT_EQ(Query(*system, system_lid, "VXI:CONF:DNUM?"), "+6\n");
  EXPECT_FALSE(ReplyWaiting(*slow)) << "the reading was answered before the others";
  Reply r;
  Decoder d;
  ReadResp read;
  ASSERT_TRUE(Receive(*slow, &r, &d, 20000));
  ASSERT_TRUE(Get(d, &read));
  EXPECT_EQ(read.error, ERR_NONE);
  EXPECT_EQ(read.data, "+1.234567E+00\n");
}

TEST_F(CoreChannel, DeviceAbortEndsAPendingReadWithErrorAbort) {
  int32_t lid = 0;
  uint16_t abort_port = 0;
  auto c = Client();
  ASSERT_EQ(CreateLink(*c, "gpib0,9,5", &lid, &abort_port), 0);
  StartSlowReading(*c, lid);
  CoreClient abort_channel;
  ASSERT_TRUE(Connect(abort_channel, abort_port));
  Decoder d;
  ErrorResp aborted;
  // An abort that comes before the server has begun the read finds nothing to end: it is
  // sent again until the read is answered, well before the reading's 5 s.
  bool answered = false;
  for (int tries = 0; tries < 30 && !answered; ++tries) {
    ASSERT_TRUE(RoundTrip(abort_channel, DEVICE_ASYNC, DEVICE_ABORT, [&](Encoder &e) { PutI32(e, lid); }, &d));
    ASSERT_TRUE(Get(d, &aborted));
    EXPECT_EQ(aborted.error, ERR_NONE);
    pollfd p{c->fd, POLLIN, 0};
    answered = poll(&p, 1, 100) == 1;
  }
  Reply r;
  ReadResp read;
  ASSERT_TRUE(answered && Receive(*c, &r, &d, 1000)) << "the read was not ended by the abort";
  ASSERT_TRUE(Get(d, &read));
  EXPECT_EQ(r.xid, c->xid);
  EXPECT_EQ(read.error, ERR_ABORT);
  // An abort of no link, and the link still answering after the reading ends.
  ASSERT_TRUE(RoundTrip(abort_channel, DEVICE_ASYNC, DEVICE_ABORT, [&](Encoder &e) { PutI32(e, 9999999); }, &d));
  ASSERT_TRUE(Get(d, &aborted));
  EXPECT_EQ(aborted.error, ERR_INVALID_LINK);
  EXPECT_EQ(Query(*c, lid, "*IDN?"), "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00\n");
}

int32_t Lock(CoreClient &c, int32_t lid, int32_t flags, uint32_t lock_timeout) {
  Decoder d;
  ErrorResp r;
  if (!RoundTrip(c, DEVICE_CORE, DEVICE_LOCK, [&](Encoder &e) { Put(e, LockParms{lid, flags, lock_timeout}); }, &d) ||
      !Get(d, &r))
    return -1;
  return r.error;
}

int32_t Unlock(CoreClient &c, int32_t lid) {
  Decoder d;
  ErrorResp r;
  if (!RoundTrip(c, DEVICE_CORE, DEVICE_UNLOCK, [&](Encoder &e) { PutI32(e, lid); }, &d) || !Get(d, &r)) return -1;
  return r.error;
}

TEST_F(CoreChannel, ALockHoldsAcrossConnectionsUntilUnlockedOrItsConnectionCloses) {
  for (const char *device : {"gpib0,9,3", "gpib0,9"}) {
    SCOPED_TRACE(device);
    int32_t holder_lid = 0, other_lid = 0;
    auto holder = Linked(device, &holder_lid);
    auto other = Linked(device, &other_lid);
    EXPECT_EQ(Unlock(*other, other_lid), ERR_NOT_LOCKED);
    ASSERT_EQ(Lock(*holder, holder_lid, 0, 0), ERR_NONE);
    EXPECT_EQ(Write(*other, other_lid, "*IDN?"), ERR_LOCKED);
    EXPECT_EQ(Lock(*other, other_lid, 0, 0), ERR_LOCKED);
    int64_t start = NowMs();
    EXPECT_EQ(Lock(*other, other_lid, FLAG_WAITLOCK, 300), ERR_LOCKED);
    EXPECT_GE(NowMs() - start, 300);
    EXPECT_EQ(Write(*other, other_lid, "*IDN?", FLAG_END | FLAG_WAITLOCK, 200), ERR_LOCKED);
    EXPECT_EQ(Query(*holder, holder_lid, "*IDN?").back(), '\n');
    ASSERT_EQ(Unlock(*holder, holder_lid), ERR_NONE);
    EXPECT_EQ(Write(*other, other_lid, "*IDN?"), ERR_NONE);
    // A WAITLOCK operation waits for the lock to be given back, and a closed connection gives it back.
    ASSERT_EQ(Lock(*holder, holder_lid, 0, 0), ERR_NONE);
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      holder.reset();
    });
    EXPECT_EQ(Lock(*other, other_lid, FLAG_WAITLOCK, 10000), ERR_NONE);
    closer.join();
    int32_t third_lid = 0;
    auto third = Linked(device, &third_lid);
    EXPECT_EQ(Write(*third, third_lid, "*IDN?"), ERR_LOCKED);
    ASSERT_EQ(Unlock(*other, other_lid), ERR_NONE);
  }
}

TEST_F(CoreChannel, ALinkCreatedLockedWaitsForTheLockOrFails) {
  int32_t holder_lid = 0, lid = 0;
  auto holder = Linked("gpib0,9,3", &holder_lid);
  ASSERT_EQ(Lock(*holder, holder_lid, 0, 0), ERR_NONE);
  auto c = Client();
  EXPECT_EQ(CreateLink(*c, "gpib0,9,3", &lid, nullptr, true, 100), ERR_LOCKED);
  ASSERT_EQ(Unlock(*holder, holder_lid), ERR_NONE);
  EXPECT_EQ(CreateLink(*c, "gpib0,9,3", &lid, nullptr, true, 100), ERR_NONE);
  EXPECT_EQ(Write(*holder, holder_lid, "*IDN?"), ERR_LOCKED);
}

TEST_F(CoreChannel, TheOtherProceduresAnswerHonestly) {
  int32_t lid = 0;
  auto c = Linked("gpib0,9,3", &lid);
  Decoder d;
  ErrorResp r;
  ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, CREATE_INTR_CHAN,
                   [&](Encoder &e) { Put(e, RemoteFunc{0x7F000001, 1000, DEVICE_INTR, 1, DEVICE_TCP}); }, &d));
  ASSERT_TRUE(Get(d, &r));
  EXPECT_EQ(r.error, ERR_NOT_SUPPORTED);
  ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, DEVICE_ENABLE_SRQ, [&](Encoder &e) { Put(e, EnableSrqParms{lid, true, "h"}); }, &d));
  ASSERT_TRUE(Get(d, &r));
  EXPECT_EQ(r.error, ERR_NO_CHANNEL);
  for (uint32_t proc : {DEVICE_TRIGGER, DEVICE_REMOTE, DEVICE_LOCAL}) {
    ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, proc, [&](Encoder &e) { Put(e, GenericParms{lid, 0, 0, 1000}); }, &d));
    ASSERT_TRUE(Get(d, &r));
    EXPECT_EQ(r.error, ERR_NONE) << proc;
  }
  // Every call on a link that is gone says so.
  ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, DESTROY_LINK, [&](Encoder &e) { PutI32(e, lid); }, &d));
  ASSERT_TRUE(Get(d, &r));
  EXPECT_EQ(r.error, ERR_NONE);
  std::string got;
  EXPECT_EQ(Write(*c, lid, "*IDN?"), ERR_INVALID_LINK);
  EXPECT_EQ(Read(*c, lid, &got), ERR_INVALID_LINK);
  ASSERT_TRUE(RoundTrip(*c, DEVICE_CORE, DESTROY_LINK, [&](Encoder &e) { PutI32(e, lid); }, &d));
  ASSERT_TRUE(Get(d, &r));
  EXPECT_EQ(r.error, ERR_INVALID_LINK);
}

}  // namespace
