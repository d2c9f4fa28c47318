// Record marking over a socket: fragments joined, records over the cap refused at their mark,
// and a peer that closes or stalls reported as such within the deadline.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>
#include "platform/vxi11/record.h"

using namespace vxi11;

namespace {

struct SocketPair {
  int ours = -1, theirs = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      ours = fds[0];
      theirs = fds[1];
    }
  }
  ~SocketPair() {
    if (ours >= 0) close(ours);
    if (theirs >= 0) close(theirs);
  }
  void Send(const std::string &bytes) {
    ASSERT_EQ(WriteAll(theirs, bytes.data(), bytes.size(), DeadlineAfter(1000)), IoResult::OK);
  }
};

std::string Mark(uint32_t word) {
  return {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
}

std::string Text(const std::vector<uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }

TEST(RecordMarking, ARecordOfOneFragmentIsWrittenWithItsMark) {
  Encoder e;
  StartRecord(e);
  PutU32(e, 0x01020304);
  FinishRecord(e);
  EXPECT_EQ(Text(e.bytes), Mark(LAST_FRAGMENT | 4) + "\x01\x02\x03\x04");
}

TEST(RecordMarking, RecordsAreReadWholeAndInTurn) {
  struct Case {
    const char *name;
    std::string wire;
    std::vector<std::string> records;
  } cases[] = {
      {"one fragment", Mark(LAST_FRAGMENT | 3) + "abc", {"abc"}},
      {"three fragments joined", Mark(2) + "ab" + Mark(0) + Mark(LAST_FRAGMENT | 1) + "c", {"abc"}},
      {"two records back to back", Mark(LAST_FRAGMENT | 1) + "a" + Mark(LAST_FRAGMENT | 2) + "bc", {"a", "bc"}},
      {"an empty record", Mark(LAST_FRAGMENT), {""}},
  };
  for (const Case &c : cases) {
    SocketPair s;
    s.Send(c.wire);
    RecordReader r = MakeRecordReader(s.ours);
    std::vector<uint8_t> record;
    for (const std::string &expected : c.records) {
      ASSERT_EQ(ReadRecord(r, record, 16, DeadlineAfter(1000)), IoResult::OK) << c.name;
      EXPECT_EQ(Text(record), expected) << c.name;
    }
  }
}

TEST(RecordMarking, APeerThatOverrunsClosesOrStallsIsReportedAtOnce) {
  struct Case {
    const char *name;
    std::string wire;
    bool close_after;
    IoResult result;
  } cases[] = {
      {"a mark of 2 GiB", Mark(0x7FFFFFFF), false, IoResult::TOO_LONG},
      {"fragments over the cap together", Mark(10) + std::string(10, 'x') + Mark(LAST_FRAGMENT | 7), false,
       IoResult::TOO_LONG},
      {"closed before a record", "", true, IoResult::CLOSED},
      {"closed within a mark", "\x80\x00", true, IoResult::CLOSED},
      {"closed within the data", Mark(LAST_FRAGMENT | 8) + "abc", true, IoResult::CLOSED},
      {"stalled within the data", Mark(LAST_FRAGMENT | 8) + "abc", false, IoResult::TIMEOUT},
  };
  for (const Case &c : cases) {
    SocketPair s;
    if (!c.wire.empty()) s.Send(c.wire);
    if (c.close_after) {
      close(s.theirs);
      s.theirs = -1;
    }
    RecordReader r = MakeRecordReader(s.ours);
    std::vector<uint8_t> record;
    EXPECT_EQ(ReadRecord(r, record, 16, DeadlineAfter(100)), c.result) << c.name;
    EXPECT_LE(record.capacity(), 64u) << c.name;
  }
}

TEST(RecordMarking, ARecordAtTheCapCrossesASocketWhileBothSidesWork) {
  SocketPair s;
  Encoder e;
  StartRecord(e);
  e.bytes.resize(4 + RECORD_CAP, 'r');
  std::thread writer([&] { EXPECT_EQ(SendRecord(s.theirs, e, DeadlineAfter(10000)), IoResult::OK); });
  RecordReader r = MakeRecordReader(s.ours);
  std::vector<uint8_t> record;
  EXPECT_EQ(ReadRecord(r, record, RECORD_CAP, DeadlineAfter(10000)), IoResult::OK);
  writer.join();
  EXPECT_EQ(record.size(), RECORD_CAP);
}

TEST(RecordMarking, AWriteToAClosedPeerIsReportedNotASignal) {
  SocketPair s;
  close(s.ours);
  s.ours = -1;
  std::string bytes(100, 'w');
  EXPECT_EQ(WriteAll(s.theirs, bytes.data(), bytes.size(), DeadlineAfter(1000)), IoResult::CLOSED);
}

}  // namespace
