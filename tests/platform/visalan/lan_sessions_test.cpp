// Message I/O, the small operations and locks of a session, and what the library makes of a
// server that is slow, silent, gone or out of step.
#include <chrono>
#include <vector>

#include "tests/platform/visalan/lan_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system's time cannot upset the limits the tests
// set.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Gives each test a session on the instrument at 24. LanTest::SetUp has to come first, since Open
// needs the gateway and the manager it makes.
class LanSession : public LanTest {
 protected:
  ViSession vi = VI_NULL;
  void SetUp() override {
    LanTest::SetUp();
    vi = Open("GPIB-VXI0::24::INSTR");
  }
  // Returns a copy taken under the gateway's lock, because its threads add to pieces while a test
  // runs.
  std::vector<std::string> Pieces() {
    std::lock_guard<std::mutex> g(gw.lock);
    return gw.pieces;
  }
};

// The gateway takes max_recv = 1024 bytes at a time, so 2500 bytes go as 1024, 1024 and 452. With
// VI_ATTR_SEND_END_EN off, even the last piece goes without END.
TEST_F(LanSession, AWriteGoesInPiecesTheServerTakesWithEndOnTheLastOnly) {
  const struct {
    size_t size;
    bool send_end;
    std::vector<std::string> pieces;  // sizes, " END" on the flagged one
  } cases[] = {
      {10, true, {"10 END"}},
      {2048, true, {"1024", "1024 END"}},  // an exact multiple still ends with END
      {2500, true, {"1024", "1024", "452 END"}},
      {10, false, {"10"}},
  };
  for (const auto &c : cases) {
    {
      // Drops what the case before left, so that Pieces shows this case's write alone.
      std::lock_guard<std::mutex> g(gw.lock);
      gw.pieces.clear();
    }
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_SEND_END_EN, c.send_end), VI_SUCCESS);
    std::string data(c.size, 'a');
    ViUInt32 n = 0;
    EXPECT_EQ(viWrite(vi, (ViConstBuf)data.data(), (ViUInt32)data.size(), &n), VI_SUCCESS);
    EXPECT_EQ(n, c.size);
    std::vector<std::string> sizes;
    for (const std::string &p : Pieces()) {
      // The data is all 'a', so a piece that ends in " END" can only have it from the flag: 1028
      // characters are 1024 of data and the mark.
      bool end = p.size() >= 4 && p.compare(p.size() - 4, 4, " END") == 0;
      sizes.push_back(std::to_string(p.size() - (end ? 4 : 0)) + (end ? " END" : ""));
    }
    EXPECT_EQ(sizes, c.pieces) << c.size;
  }
}

TEST_F(LanSession, AReadEndsOnEndOnTheTerminationCharacterOrAFullBuffer) {
  ViStatus st;
  EXPECT_EQ(Query(vi, "*IDN?\n", &st), "FAKE,DMM-579,0,1.0\n");
  EXPECT_EQ(st, VI_SUCCESS);
  // A buffer smaller than the answer: full, then the rest with END.
  EXPECT_EQ(Query(vi, "*IDN?\n", &st, 4), "FAKE");
  EXPECT_EQ(st, VI_SUCCESS_MAX_CNT);
  char rest[64];
  ViUInt32 n = 0;
  // The answer has 19 bytes. The first 4 were read above, and the other 15 must still be there for
  // this read.
  EXPECT_EQ(viRead(vi, (ViBuf)rest, sizeof rest, &n), VI_SUCCESS);
  EXPECT_EQ(std::string(rest, n), ",DMM-579,0,1.0\n");
  // The termination character, when enabled; at the very end END decides.
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  EXPECT_EQ(Query(vi, "TERM?\n", &st), "ab\n");
  EXPECT_EQ(st, VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(viRead(vi, (ViBuf)rest, sizeof rest, &n), VI_SUCCESS);
  EXPECT_EQ(std::string(rest, n), "cd\n");
  // An answer longer than the server's pieces comes whole.
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
  // The answer is 100000 bytes and a newline. The buffer holds twice that, so the read cannot end
  // by filling it and has to go on until END.
  EXPECT_EQ(Query(vi, "BIG? 100000\n", &st, 200000).size(), 100001u);
  EXPECT_EQ(st, VI_SUCCESS);
  // Nothing to read: the device's timeout.
  EXPECT_EQ(viRead(vi, (ViBuf)rest, sizeof rest, &n), VI_ERROR_TMO);
}

TEST_F(LanSession, StatusByteClearAndTriggerAreTheirOwnCalls) {
  ViUInt16 stb = 0;
  EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 0x10);
  ViUInt32 n;
  // Leaves an answer unread, so that the clear has something to throw away.
  ASSERT_EQ(viWrite(vi, (ViConstBuf) "*IDN?\n", 6, &n), VI_SUCCESS);
  EXPECT_EQ(viClear(vi), VI_SUCCESS);
  char buf[64];
  EXPECT_EQ(viRead(vi, (ViBuf)buf, sizeof buf, &n), VI_ERROR_TMO);  // the answer went with the clear
  EXPECT_EQ(viAssertTrigger(vi, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
  EXPECT_EQ(viAssertTrigger(vi, VI_TRIG_PROT_SYNC), VI_ERROR_INV_PROT);
  std::lock_guard<std::mutex> g(gw.lock);
  std::vector<uint32_t> small;
  for (uint32_t p : gw.procedures)
    if (p == 13 || p == 14 || p == 15) small.push_back(p);
  // The numbers stand in the order of the calls above: status byte, clear, trigger. 14 appears
  // once, so the refused VI_TRIG_PROT_SYNC never reached the gateway.
  EXPECT_EQ(small, (std::vector<uint32_t>{13, 15, 14}));
}

TEST_F(LanSession, AnotherLinksLockFailsIoAtOnceAndViLockWaitsItsOwnTimeout) {
  ViSession other = Open("GPIB-VXI0::24::INSTR");
  ASSERT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
  // A lock taken again by its holder is counted, so other now needs two viUnlock calls to give it
  // up.
  EXPECT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
  ViAccessMode state = VI_NO_LOCK;
  EXPECT_EQ(viGetAttribute(other, VI_ATTR_RSRC_LOCK_STATE, &state), VI_SUCCESS);
  EXPECT_EQ(state, VI_EXCLUSIVE_LOCK);

  // The long timeout makes the time check below tell: I/O that waited for the lock would take 10
  // s, not under 5.
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
  Clock::time_point start = Clock::now();
  ViStatus st;
  Query(vi, "*IDN?\n", &st);
  EXPECT_EQ(st, VI_ERROR_RSRC_LOCKED);
  ViUInt16 stb;
  EXPECT_EQ(viReadSTB(vi, &stb), VI_ERROR_RSRC_LOCKED);
  EXPECT_LT(SecondsSince(start), 5.0);  // not the 10 s timeout
  start = Clock::now();
  // The 300 ms given here count, not the session's 10 s. The check allows 0.25 s to leave room for
  // rounding.
  EXPECT_EQ(viLock(vi, VI_EXCLUSIVE_LOCK, 300, nullptr, nullptr), VI_ERROR_TMO);
  EXPECT_GE(SecondsSince(start), 0.25);

  // The count goes from 2 to 1, which still holds the lock, then to 0, and a third unlock has
  // nothing to release.
  EXPECT_EQ(viUnlock(other), VI_SUCCESS_NESTED_EXCLUSIVE);
  EXPECT_EQ(viUnlock(other), VI_SUCCESS);
  EXPECT_EQ(viUnlock(other), VI_ERROR_SESN_NLOCKED);
  EXPECT_EQ(viLock(vi, VI_EXCLUSIVE_LOCK, 300, nullptr, nullptr), VI_SUCCESS);
  EXPECT_EQ(viLock(vi, VI_SHARED_LOCK, 300, nullptr, nullptr), VI_ERROR_INV_LOCK_TYPE);
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  // Closing the session gives its lock back.
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
  EXPECT_EQ(Query(other, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
}

TEST_F(LanSession, OpeningWithALockTakesTheGatewaysLock) {
  ViSession locked = VI_NULL;
  ASSERT_EQ(viOpen(rm, "GPIB-VXI0::24::INSTR", VI_EXCLUSIVE_LOCK, 200, &locked), VI_SUCCESS);
  ViSession second = 7;
  // The same wait for a held lock that viLock reports as VI_ERROR_TMO is VI_ERROR_RSRC_LOCKED from
  // viOpen, and no session is left behind.
  EXPECT_EQ(viOpen(rm, "GPIB-VXI0::24::INSTR", VI_EXCLUSIVE_LOCK, 200, &second), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(second, VI_NULL);
  EXPECT_EQ(viOpen(rm, "GPIB-VXI0::24::INSTR", VI_SHARED_LOCK, 200, &second), VI_ERROR_INV_ACC_MODE);
}

TEST_F(LanSession, AReplyThatMissesItsDeadlineIsATimeoutAndTheLinkIsMadeAgain) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
  // A full query first makes sure the session is linked, so the count taken next already includes
  // its connection.
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  int before = gw.connections;
  for (ReadFault fault : {ReadFault::SILENT, ReadFault::LATE}) {
    gw.late_ms = 5000;
    gw.read_fault = fault;
    Clock::time_point start = Clock::now();
    ViStatus st;
    Query(vi, "*IDN?\n", &st);
    EXPECT_EQ(st, VI_ERROR_TMO);
    EXPECT_LT(SecondsSince(start), 3.5);  // the timeout and the network's second, not the late reply's 5 s
    gw.read_fault = ReadFault::NONE;
    // The next query has its own answer, on a link of its own; the late one never counts.
    EXPECT_EQ(Query(vi, "TERM?\n"), "ab\ncd\n");
  }
  // One new connection for each of the two faults: the link that missed its deadline is given up,
  // and the query after it makes another.
  EXPECT_EQ(gw.connections, before + 2);
}

// Replies are matched to calls by their xid, so one with an older xid is dropped and the read
// waits for its own.
TEST_F(LanSession, AReplyToAnEarlierCallIsPassedOver) {
  gw.read_fault = ReadFault::STALE_FIRST;
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
}

TEST_F(LanSession, ALostConnectionIsSaidAtOnceAndAgainWhileTheServerIsGone) {
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
  gw.read_fault = ReadFault::CLOSE;
  Clock::time_point start = Clock::now();
  ViStatus st;
  Query(vi, "*IDN?\n", &st);
  EXPECT_EQ(st, VI_ERROR_CONN_LOST);
  EXPECT_LT(SecondsSince(start), 5.0);
  // With the server gone the session cannot link again. Having been linked before, it reports
  // VI_ERROR_CONN_LOST, not the VI_ERROR_RSRC_NFOUND of an instrument that never could be.
  gw.Stop();
  Query(vi, "*IDN?\n", &st);
  EXPECT_EQ(st, VI_ERROR_CONN_LOST);
  EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

TEST_F(LanSession, ABadReplyIsAnIoErrorAndTheSessionGoesOn) {
  ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 500), VI_SUCCESS);
  for (ReadFault fault : {ReadFault::LARGER, ReadFault::GARBAGE, ReadFault::HUGE_MARK}) {
    gw.read_fault = fault;
    ViStatus st;
    // The true answer of 19 bytes fits the 20 asked for, but 19 + 27 = 46 does not, so LARGER must
    // be refused and not copied past the buffer.
    Query(vi, "*IDN?\n", &st, 20);  // the fake adds 27 bytes to its answer of 19
    EXPECT_EQ(st, VI_ERROR_IO) << (int)fault;
    gw.read_fault = ReadFault::NONE;
    EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n") << (int)fault;
  }
}

TEST_F(LanSession, ClosingTheManagerClosesItsSessionsAndTheirLinks) {
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  size_t before = lan_live_sessions();
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  // Two fewer: the manager itself and vi, which was never closed on its own.
  EXPECT_EQ(lan_live_sessions(), before - 2);
  ViUInt32 n;
  EXPECT_EQ(viWrite(vi, (ViConstBuf) "x", 1, &n), VI_ERROR_INV_OBJECT);
  std::lock_guard<std::mutex> g(gw.lock);
  EXPECT_EQ(gw.procedures.back(), 23u);  // destroy_link
}

}  // namespace
