// Locks on the simulated resources, among the sessions of one process, and the small
// operations a message-based client expects: status byte, trigger, flush, attributes.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/visasim/sim_fixture.h"

namespace {

constexpr const char *kDmm = "VXI0::24::INSTR";

ViSession open_locked(ViSession rm, ViAccessMode mode, ViUInt32 timeout, ViStatus expected) {
  ViSession vi = 77;
  EXPECT_EQ(viOpen(rm, kDmm, mode, timeout, &vi), expected);
  EXPECT_EQ(vi != VI_NULL, expected >= VI_SUCCESS);
  return vi;
}

// Whether vi may talk to its instrument: VI_SUCCESS or VI_ERROR_RSRC_LOCKED, the same for
// every message operation.
ViStatus access(ViSession vi) {
  ViUInt16 stb;
  ViStatus st = send(vi, "*CLS");
  EXPECT_EQ(viReadSTB(vi, &stb), st);
  EXPECT_EQ(viClear(vi), st);
  EXPECT_EQ(viFlush(vi, VI_WRITE_BUF), st);
  EXPECT_EQ(viAssertTrigger(vi, VI_TRIG_PROT_DEFAULT), st);
  return st;
}

ViAccessMode lock_state(ViSession vi) {
  ViAccessMode m = 99;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_LOCK_STATE, &m), VI_SUCCESS);
  return m;
}

TEST(Locks, AnExclusiveLockKeepsEveryOtherSessionOutUntilItsLastUnlock) {
  ViSession rm = start_station("");
  ViSession a = open_instr(rm, kDmm), b = open_instr(rm, kDmm), other = open_instr(rm, "VXI0::40::INSTR");
  EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
  EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
  EXPECT_EQ(access(a), VI_SUCCESS);
  EXPECT_EQ(access(b), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(access(other), VI_SUCCESS);
  EXPECT_EQ(lock_state(b), VI_EXCLUSIVE_LOCK);  // attributes stay readable
  EXPECT_EQ(viLock(b, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_TMO);
  EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, nullptr, nullptr), VI_ERROR_TMO);
  open_locked(rm, VI_EXCLUSIVE_LOCK, 0, VI_ERROR_RSRC_LOCKED);
  open_locked(rm, VI_SHARED_LOCK, 0, VI_ERROR_RSRC_LOCKED);
  viClose(open_locked(rm, VI_NO_LOCK, 0, VI_SUCCESS));  // opening without a lock is no access

  EXPECT_EQ(viUnlock(a), VI_SUCCESS_NESTED_EXCLUSIVE);
  EXPECT_EQ(access(b), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viUnlock(a), VI_SUCCESS);
  EXPECT_EQ(viUnlock(a), VI_ERROR_SESN_NLOCKED);
  EXPECT_EQ(lock_state(a), VI_NO_LOCK);
  EXPECT_EQ(access(b), VI_SUCCESS);
  viClose(rm);
}

TEST(Locks, ASharedLockAdmitsTheSessionsThatGiveItsKey) {
  ViSession rm = start_station("");
  ViSession a = open_instr(rm, kDmm), b = open_instr(rm, kDmm), c = open_instr(rm, kDmm);
  char key[VI_FIND_BUFLEN] = "";
  EXPECT_EQ(viLock(a, VI_SHARED_LOCK, 0, "bench-7", key), VI_SUCCESS);
  EXPECT_STREQ(key, "bench-7");
  EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, "bench-8", key), VI_ERROR_TMO);
  EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, nullptr, key), VI_ERROR_TMO);
  EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, "bench-7", key), VI_SUCCESS);
  EXPECT_EQ(lock_state(c), VI_SHARED_LOCK);
  EXPECT_EQ(access(a), VI_SUCCESS);
  EXPECT_EQ(access(b), VI_SUCCESS);
  EXPECT_EQ(access(c), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viLock(c, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_TMO);

  // A sharer may take the exclusive lock on top; the other sharers wait for it.
  EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
  EXPECT_EQ(access(b), VI_ERROR_RSRC_LOCKED);
  EXPECT_EQ(viUnlock(a), VI_SUCCESS_NESTED_SHARED);
  EXPECT_EQ(access(b), VI_SUCCESS);
  EXPECT_EQ(viUnlock(a), VI_SUCCESS);
  EXPECT_EQ(viUnlock(b), VI_SUCCESS);
  EXPECT_EQ(access(c), VI_SUCCESS);

  // Without a requested key the simulator makes one, which others can then give.
  key[0] = '\0';
  EXPECT_EQ(viLock(c, VI_SHARED_LOCK, 0, nullptr, key), VI_SUCCESS);
  EXPECT_NE(key[0], '\0');
  EXPECT_EQ(viLock(a, VI_SHARED_LOCK, 0, key, nullptr), VI_SUCCESS);
  EXPECT_EQ(viLock(a, VI_SHARED_LOCK, 0, key, nullptr), VI_SUCCESS_NESTED_SHARED);
  viClose(rm);
}

TEST(Locks, BadRequestsAreRefused) {
  ViSession rm = start_station("");
  ViSession vi = open_instr(rm, kDmm);
  char key[VI_FIND_BUFLEN];
  EXPECT_EQ(viLock(vi, 3, 0, nullptr, key), VI_ERROR_INV_LOCK_TYPE);
  EXPECT_EQ(viLock(vi, VI_SHARED_LOCK, 0, "two words", key), VI_ERROR_INV_ACCESS_KEY);
  EXPECT_EQ(viLock(vi, VI_SHARED_LOCK, 0, std::string(300, 'k').c_str(), key), VI_ERROR_INV_ACCESS_KEY);
  EXPECT_EQ(viLock(rm, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_NSUP_OPER);
  EXPECT_EQ(viLock(12345, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viUnlock(12345), VI_ERROR_INV_OBJECT);
  ViSession none = VI_NULL;
  EXPECT_EQ(viOpen(rm, kDmm, VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK, 0, &none), VI_ERROR_INV_ACC_MODE);
  viClose(rm);
}

TEST(Locks, AnOpenWithALockWaitsUpToItsTimeoutAndGetsTheResourceWhenTheHolderCloses) {
  ViSession rm = start_station("");
  ViSession holder = open_locked(rm, VI_EXCLUSIVE_LOCK, 0, VI_SUCCESS);
  auto start = std::chrono::steady_clock::now();
  open_locked(rm, VI_EXCLUSIVE_LOCK, 100, VI_ERROR_RSRC_LOCKED);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  ViSession waiter = VI_NULL;
  ViStatus waited = VI_ERROR_SYSTEM_ERROR;
  std::thread t([&] { waited = viOpen(rm, kDmm, VI_EXCLUSIVE_LOCK, VI_TMO_INFINITE, &waiter); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(viClose(holder), VI_SUCCESS);
  t.join();
  EXPECT_EQ(waited, VI_SUCCESS);
  EXPECT_EQ(lock_state(waiter), VI_EXCLUSIVE_LOCK);

  // A viLock that waits is granted when the holder unlocks.
  ViSession other = open_instr(rm, kDmm);
  t = std::thread([&] { waited = viLock(other, VI_EXCLUSIVE_LOCK, 10000, nullptr, nullptr); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(viUnlock(waiter), VI_SUCCESS);
  t.join();
  EXPECT_EQ(waited, VI_SUCCESS);
  EXPECT_EQ(access(waiter), VI_ERROR_RSRC_LOCKED);

  // Closing the manager closes its sessions and gives their locks back.
  ViSession rm2;
  ASSERT_EQ(viOpenDefaultRM(&rm2), VI_SUCCESS);
  ViSession elsewhere = open_instr(rm2, kDmm);
  EXPECT_EQ(access(elsewhere), VI_ERROR_RSRC_LOCKED);
  viClose(rm);
  EXPECT_EQ(access(elsewhere), VI_SUCCESS);
  viClose(rm2);
}

// A lock asked for while another session's reading is in progress is granted after the
// reading, which completes with its answer.
const char *kSlowMeter = R"(
resources:
  - {descriptor: VXI0::24::INSTR, slot: 3, mainframe_la: 0, la: 24, model_code: 324, device: dmm,
     reading_time: 0.4, noise: 0}
)";

struct LockDuringReading {
  const char *name;
  // Asks for the lock with a session of its own (made by it, from rm) and that timeout.
  ViStatus (*ask)(ViSession rm, ViUInt32 timeout, ViSession *vi);
  ViStatus at_once;  // what it gives with timeout 0 while the reading lasts
  ViAccessMode state;
};

const LockDuringReading kLockDuringReading[] = {
    {"viLock exclusive",
     [](ViSession rm, ViUInt32 t, ViSession *vi) {
       *vi = open_instr(rm, kDmm);
       return viLock(*vi, VI_EXCLUSIVE_LOCK, t, nullptr, nullptr);
     },
     VI_ERROR_TMO, VI_EXCLUSIVE_LOCK},
    {"viLock shared",
     [](ViSession rm, ViUInt32 t, ViSession *vi) {
       *vi = open_instr(rm, kDmm);
       return viLock(*vi, VI_SHARED_LOCK, t, "bench-1", nullptr);
     },
     VI_ERROR_TMO, VI_SHARED_LOCK},
    {"viOpen exclusive",
     [](ViSession rm, ViUInt32 t, ViSession *vi) { return viOpen(rm, kDmm, VI_EXCLUSIVE_LOCK, t, vi); },
     VI_ERROR_RSRC_LOCKED, VI_EXCLUSIVE_LOCK},
    {"viOpen shared",
     [](ViSession rm, ViUInt32 t, ViSession *vi) { return viOpen(rm, kDmm, VI_SHARED_LOCK, t, vi); },
     VI_ERROR_RSRC_LOCKED, VI_SHARED_LOCK},
};

TEST(Locks, ALockAskedForDuringAnotherSessionsReadingIsGrantedAfterIt) {
  for (const LockDuringReading &c : kLockDuringReading) {
    SCOPED_TRACE(c.name);
    ViSession rm = start_station(kSlowMeter);
    ViSession reader = open_instr(rm, kDmm);
    ASSERT_EQ(send(reader, "READ?"), VI_SUCCESS);
    std::string reading;
    std::atomic<bool> reading_asked{false};
    std::thread t([&] {
      reading_asked = true;
      reading = receive(reader);
    });
    // Counted from the call, not from the thread's start, which a loaded machine may delay:
    // well inside the 400 ms reading.
    while (!reading_asked) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ViSession now = VI_NULL, later = VI_NULL;
    EXPECT_EQ(c.ask(rm, 0, &now), c.at_once);
    EXPECT_EQ(c.ask(rm, 5000, &later), VI_SUCCESS);
    t.join();
    EXPECT_EQ(reading, "+1.23456700E+00");
    EXPECT_EQ(lock_state(later), c.state);
    EXPECT_EQ(access(reader), VI_ERROR_RSRC_LOCKED);
    viClose(rm);
  }
}

TEST(MessageOperations, TheStatusByteShowsErrorsAndAPendingAnswer) {
  ViSession rm = start_station("");
  ViSession vi = open_instr(rm, kDmm);
  ViUInt16 stb = 99;
  ASSERT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
  EXPECT_EQ(stb, 0);
  send(vi, "NO:SUCH:COMMAND");
  viReadSTB(vi, &stb);
  EXPECT_EQ(stb, 4);
  send(vi, "*IDN?");
  viReadSTB(vi, &stb);
  EXPECT_EQ(stb, 4 | 16);
  EXPECT_EQ(query(vi, "*STB?"), "4");
  EXPECT_EQ(query(vi, "SYST:ERR?"), "-113,\"Undefined header\"");
  viReadSTB(vi, &stb);
  EXPECT_EQ(stb, 0);
  EXPECT_EQ(viReadSTB(vi, nullptr), VI_ERROR_USER_BUF);
  EXPECT_EQ(viReadSTB(open_instr(rm, "VXI0::0::INSTR"), &stb), VI_ERROR_NSUP_OPER);  // no device behind it
  viClose(rm);
}

const char *kInterfaces = R"(
resources:
  - {descriptor: VXI0::24::INSTR, slot: 3, mainframe_la: 0, la: 24, model_code: 324, device: dmm}
  - {descriptor: TCPIP0::127.0.0.1::inst0::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324, device: dmm}
  - {descriptor: TCPIP0::127.0.0.1::5025::SOCKET, slot: 2, mainframe_la: 0, la: 2, model_code: 324, device: dmm}
)";

TEST(MessageOperations, TriggersAndFlushesTakeTheProtocolsAndMasksOfTheirInterface) {
  ViSession rm = start_station(kInterfaces);
  ViSession vxi = open_instr(rm, "VXI0::24::INSTR"), lan = open_instr(rm, "TCPIP::127.0.0.1::INSTR"),
            socket = open_instr(rm, "TCPIP::127.0.0.1::5025::SOCKET");
  struct {
    ViSession vi;
    ViUInt16 protocol;
    ViStatus status;
  } triggers[] = {
      {vxi, VI_TRIG_PROT_DEFAULT, VI_SUCCESS}, {vxi, VI_TRIG_PROT_ON, VI_SUCCESS},
      {vxi, VI_TRIG_PROT_SYNC, VI_SUCCESS},    {vxi, 3, VI_ERROR_INV_PROT},
      {lan, VI_TRIG_PROT_DEFAULT, VI_SUCCESS}, {lan, VI_TRIG_PROT_ON, VI_ERROR_INV_PROT},
      {socket, VI_TRIG_PROT_DEFAULT, VI_ERROR_NSUP_OPER},
  };
  for (const auto &t : triggers) EXPECT_EQ(viAssertTrigger(t.vi, t.protocol), t.status) << t.protocol;

  struct {
    ViUInt16 mask;
    ViStatus status;
  } flushes[] = {
      {VI_READ_BUF, VI_SUCCESS},
      {VI_WRITE_BUF | VI_IO_IN_BUF_DISCARD | VI_IO_OUT_BUF, VI_SUCCESS},
      {0, VI_ERROR_INV_MASK},
      {256, VI_ERROR_INV_MASK},
      {VI_READ_BUF | VI_READ_BUF_DISCARD, VI_ERROR_INV_MASK},
      {VI_IO_OUT_BUF | VI_IO_OUT_BUF_DISCARD, VI_ERROR_INV_MASK},
  };
  for (const auto &f : flushes) EXPECT_EQ(viFlush(socket, f.mask), f.status) << f.mask;
  // A flush loses no answer: nothing is buffered on the way.
  send(lan, "*IDN?");
  EXPECT_EQ(viFlush(lan, VI_READ_BUF | VI_WRITE_BUF), VI_SUCCESS);
  EXPECT_EQ(receive(lan).rfind("VXM,", 0), 0u);
  viClose(rm);
}

TEST(MessageOperations, CommonAttributesNameTheMakerTheStandardAndTheInterface) {
  ViSession rm = start_station(kInterfaces);
  struct {
    const char *name, *interface;
  } cases[] = {{"VXI0::24::INSTR", "VXI0 (simulated)"}, {"TCPIP::127.0.0.1::5025::SOCKET", "TCPIP0 (simulated)"}};
  for (const auto &c : cases) {
    ViSession vi = open_instr(rm, c.name);
    char text[VI_FIND_BUFLEN] = "";
    ViUInt32 version = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_INST_NAME, text), VI_SUCCESS);
    EXPECT_STREQ(text, c.interface);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_MANF_NAME, text), VI_SUCCESS);
    EXPECT_NE(text[0], '\0');
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_SPEC_VERSION, &version), VI_SUCCESS);
    EXPECT_EQ(version >> 20, 5u);  // VISA 5.x
    for (ViAttr a : {VI_ATTR_INTF_INST_NAME, VI_ATTR_RSRC_LOCK_STATE})
      EXPECT_EQ(viSetAttribute(vi, a, 0), VI_ERROR_ATTR_READONLY);
  }
  viClose(rm);
}

}  // namespace
