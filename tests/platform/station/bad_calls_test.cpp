// dmm-station against calls it must refuse: the bounds on links and messages, malformed
// records and RPCs, many connections at once; never a crash, a hang or growing memory.
#include <unistd.h>
#include <string>
#include "tests/platform/station/station_fixture.h"

using namespace vxi11;

StationProcess StationTest::station;

namespace {

using BadCalls = StationTest;

// True when the server answers the null procedure on a fresh connection.
bool Answers(uint16_t port) {
  CoreClient c;
  Decoder d;
  return Connect(c, port) && RoundTrip(c, DEVICE_CORE, PROC_NULL, nullptr, &d, 5000);
}

std::string Mark(uint32_t word) { return {char(word >> 24), char(word >> 16), char(word >> 8), char(word)}; }

std::string CallBytes(uint32_t xid, uint32_t rpc_version, uint32_t prog, uint32_t vers, uint32_t proc,
                      const std::string &args) {
  Encoder e;
  for (uint32_t w : {xid, MSG_CALL, rpc_version, prog, vers, proc, AUTH_NONE, 0u, AUTH_NONE, 0u}) PutU32(e, w);
  return std::string(e.bytes.begin(), e.bytes.end()) + args;
}

std::string Record(const std::string &body) { return Mark(LAST_FRAGMENT | (uint32_t)body.size()) + body; }

TEST_F(BadCalls, LinksAreBoundedPerConnectionAndInAll) {
  std::vector<std::unique_ptr<CoreClient>> clients;
  int32_t lid = 0;
  for (int connection = 0; connection < 16; ++connection) {
    clients.push_back(Client());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(CreateLink(*clients.back(), "gpib0,9,3", &lid), 0) << connection << "/" << i;
    EXPECT_EQ(CreateLink(*clients.back(), "gpib0,9,3", &lid), ERR_OUT_OF_RESOURCES);
  }
  auto more = Client();
  EXPECT_EQ(CreateLink(*more, "gpib0,9,3", &lid), ERR_OUT_OF_RESOURCES);
  // A closed connection gives its links back.
  clients.pop_back();
  for (int tries = 0; tries < 100 && CreateLink(*more, "gpib0,9,3", &lid) != 0; ++tries) usleep(10000);
  EXPECT_EQ(Query(*more, lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
}

TEST_F(BadCalls, AMessageOverOneMebibyteIsAParameterError) {
  int32_t lid = 0;
  auto c = Linked("gpib0,9,3", &lid);
  std::string half(DATA_CAP / 2 + 1, ' ');
  EXPECT_EQ(Write(*c, lid, half, 0), 0);
  EXPECT_EQ(Write(*c, lid, half, FLAG_END), ERR_PARAMETER);
  // The message is dropped, and the link carries on.
  EXPECT_EQ(Query(*c, lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
  EXPECT_EQ(Write(*c, lid, std::string(DATA_CAP - 6, ' ') + "*IDN?\n", FLAG_END), 0);
}

TEST_F(BadCalls, MessagesWaitingForTheirEndAreBoundedInAll) {
  // 64 links with nearly 1 MiB each come within 384 bytes of the bound of 64 MiB: 1000
  // bytes more are out of resources.
  std::string megabyte(DATA_CAP - 6, ' ');
  auto c = Client();
  std::vector<int32_t> lids(64);
  for (int32_t &lid : lids) {
    ASSERT_EQ(CreateLink(*c, "gpib0,9,3", &lid), 0);
    ASSERT_EQ(Write(*c, lid, megabyte, 0), 0);
  }
  auto other = Client();
  int32_t lid = 0;
  ASSERT_EQ(CreateLink(*other, "gpib0,9,3", &lid), 0);
  EXPECT_EQ(Write(*other, lid, std::string(1000, ' '), 0), ERR_OUT_OF_RESOURCES);
  // A message ended gives its room back.
  EXPECT_EQ(Write(*c, lids[0], "*IDN?\n", FLAG_END), 0);
  EXPECT_EQ(Query(*other, lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
}

TEST_F(BadCalls, MalformedCallsGetAnRpcErrorOrAClosedConnection) {
  int32_t lid = 0;
  auto linked = Linked("gpib0,9,3", &lid);
  std::string link_id = Mark((uint32_t)lid);
  enum Outcome { ERROR_REPLY, DENIED, CLOSED, SKIPPED };
  struct Case {
    const char *name;
    std::string wire;
    Outcome outcome;
    AcceptStat stat;
  } cases[] = {
      {"an unknown procedure", Record(CallBytes(1, 2, DEVICE_CORE, 1, 99, "")), ERROR_REPLY, AcceptStat::PROC_UNAVAIL},
      {"an unknown version", Record(CallBytes(1, 2, DEVICE_CORE, 3, 10, "")), ERROR_REPLY, AcceptStat::PROG_MISMATCH},
      {"an unknown program", Record(CallBytes(1, 2, 100003, 3, 0, "")), ERROR_REPLY, AcceptStat::PROG_UNAVAIL},
      {"the abort program on the core channel", Record(CallBytes(1, 2, DEVICE_ASYNC, 1, 1, link_id)), ERROR_REPLY,
       AcceptStat::PROG_UNAVAIL},
      {"truncated arguments", Record(CallBytes(1, 2, DEVICE_CORE, 1, DEVICE_WRITE, link_id + Mark(0))), ERROR_REPLY,
       AcceptStat::GARBAGE_ARGS},
      {"a data length past the record", Record(CallBytes(1, 2, DEVICE_CORE, 1, DEVICE_WRITE,
                                                         link_id + Mark(0) + Mark(0) + Mark(8) + Mark(0x7FFFFFFF))),
       ERROR_REPLY, AcceptStat::GARBAGE_ARGS},
      {"a device name of 4 GiB", Record(CallBytes(1, 2, DEVICE_CORE, 1, CREATE_LINK,
                                                   Mark(0) + Mark(0) + Mark(0) + Mark(0xFFFFFFFF))),
       ERROR_REPLY, AcceptStat::GARBAGE_ARGS},
      {"RPC version 3", Record(CallBytes(1, 3, DEVICE_CORE, 1, 0, "")), DENIED, AcceptStat::SUCCESS},
      {"a reply instead of a call", Record(Mark(1) + Mark(MSG_REPLY) + Mark(0)), SKIPPED, AcceptStat::SUCCESS},
      {"garbage", Record("\x01\x02\x03"), CLOSED, AcceptStat::SUCCESS},
      {"a record mark of 2 GiB", Mark(0x7FFFFFFF) + "xxxx", CLOSED, AcceptStat::SUCCESS},
      {"fragments past the record cap", Mark(RECORD_CAP) + std::string(RECORD_CAP, 'x') + Mark(LAST_FRAGMENT | 8),
       CLOSED, AcceptStat::SUCCESS},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Client();
    ASSERT_EQ(WriteAll(c->fd, k.wire.data(), k.wire.size(), DeadlineAfter(5000)), IoResult::OK);
    Reply r;
    Decoder d;
    switch (k.outcome) {
      case ERROR_REPLY:
        ASSERT_TRUE(Receive(*c, &r, &d, 5000));
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.accept, k.stat);
        break;
      case DENIED:
        ASSERT_TRUE(Receive(*c, &r, &d, 5000));
        EXPECT_FALSE(r.accepted);
        EXPECT_EQ(r.reject, RejectStat::RPC_MISMATCH);
        EXPECT_EQ(r.low, 2u);
        break;
      case CLOSED:
        EXPECT_EQ(ReadRecord(c->reader, c->reply, RECORD_CAP, DeadlineAfter(5000)), IoResult::CLOSED);
        break;
      case SKIPPED: break;
    }
    // The connection still answers, unless it was closed; the server always does.
    if (k.outcome != CLOSED) {
      EXPECT_TRUE(RoundTrip(*c, DEVICE_CORE, PROC_NULL, nullptr, &d, 5000));
    }
    EXPECT_TRUE(Answers(station.port));
    EXPECT_EQ(Query(*linked, lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
  }
}

TEST_F(BadCalls, ThreeHundredConnectionsAtOnceAreServedWithinBoundedMemoryAfterLongAndBadRecords) {
  // Messages of 1 MiB, records over the cap and marks of 2 GiB first, on connections that
  // stay open: what they held must be given back.
  std::vector<std::unique_ptr<CoreClient>> heavy;
  std::string megabyte(DATA_CAP, ' ');
  for (int i = 0; i < 20; ++i) {
    int32_t lid = 0;
    heavy.push_back(Linked("gpib0,9,3", &lid));
    EXPECT_EQ(Write(*heavy.back(), lid, megabyte, 0), 0);
    EXPECT_EQ(Write(*heavy.back(), lid, "x", FLAG_END), ERR_PARAMETER);
    auto bad = Client();
    std::string mark = Mark(i % 2 ? 0x7FFFFFFF : RECORD_CAP + 1);
    ASSERT_EQ(WriteAll(bad->fd, mark.data(), mark.size(), DeadlineAfter(1000)), IoResult::OK);
  }
  std::vector<std::unique_ptr<CoreClient>> clients;
  for (int i = 0; i < 300; ++i) {
    clients.push_back(Client());
    // Half of them stop halfway through a record, which holds only their own connection.
    if (i % 2 == 1) {
      ASSERT_EQ(WriteAll(clients.back()->fd, "\x80\x10\x00\x00xx", 6, DeadlineAfter(1000)), IoResult::OK);
    }
  }
  for (int i = 0; i < 300; i += 2) {
    Decoder d;
    ASSERT_TRUE(RoundTrip(*clients[i], DEVICE_CORE, PROC_NULL, nullptr, &d, 5000)) << i;
  }
  int32_t lid = 0;
  EXPECT_EQ(CreateLink(*clients[0], "inst0", &lid), 0);
  EXPECT_EQ(Query(*clients[0], lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
  long rss = ResidentKiB(station.pid);
  EXPECT_GT(rss, 0);
  EXPECT_LT(rss, 200 * 1024) << "KiB resident";
}

}  // namespace
