// No exception leaves the simulated VISA library: where memory runs out, its functions
// return VI_ERROR_ALLOC to their C caller, and work again once there is memory.
#include <cstdlib>

#include "platform/visasim/sim.h"
#include "tests/platform/visa/failing_allocations.h"
#include "tests/platform/visasim/sim_fixture.h"

namespace {

constexpr const char *kDmm = "VXI0::24::INSTR";

// Runs call with every allocation failing.
template <typename F>
ViStatus without_memory(F call) {
  failing_allocations = true;
  ViStatus st = call();
  failing_allocations = false;
  return st;
}

struct Call {
  const char *name;
  ViStatus (*call)(ViSession rm, ViSession vi);
  ViStatus without;  // what it gives without memory
};

const Call kCalls[] = {
    {"viFindRsrc",
     [](ViSession rm, ViSession) {
       ViFindList list;
       ViUInt32 count;
       char desc[VI_FIND_BUFLEN];
       return viFindRsrc(rm, "?*", &list, &count, desc);
     },
     VI_ERROR_ALLOC},
    {"viOpen",
     [](ViSession rm, ViSession) {
       ViSession vi;
       return viOpen(rm, kDmm, VI_NO_LOCK, 0, &vi);
     },
     VI_ERROR_ALLOC},
    {"viWrite, the multimeter's first use", [](ViSession, ViSession vi) { return send(vi, "*IDN?"); },
     VI_ERROR_ALLOC},
    {"viLock shared", [](ViSession, ViSession vi) { return viLock(vi, VI_SHARED_LOCK, 0, "bench-2", nullptr); },
     VI_ERROR_ALLOC},
    {"viOpenDefaultRM, another manager",
     [](ViSession, ViSession) {
       ViSession rm2;
       return viOpenDefaultRM(&rm2);
     },
     VI_ERROR_ALLOC},
    {"viClose, which needs none", [](ViSession rm, ViSession) { return viClose(rm); }, VI_SUCCESS},
};

TEST(Boundary, EveryCallWithoutMemoryReturnsAStatusAndWorksAgainWithIt) {
  for (const Call &c : kCalls) {
    SCOPED_TRACE(c.name);
    ViSession rm = start_station("");
    ViSession vi = open_instr(rm, kDmm);
    EXPECT_EQ(without_memory([&] { return c.call(rm, vi); }), c.without);
    if (c.without == VI_SUCCESS) continue;
    EXPECT_GE(c.call(rm, vi), VI_SUCCESS);
    viClose(rm);
  }
}

TEST(Boundary, AStationLoadWithoutMemoryFailsAndIsTriedAgain) {
  setenv("DMM_STATION", write_station_file(
                            "resources:\n  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324}\n")
                            .c_str(),
         1);
  sim_restart();
  ViSession rm = VI_NULL;
  EXPECT_EQ(without_memory([&] { return viOpenDefaultRM(&rm); }), VI_ERROR_ALLOC);
  EXPECT_EQ(rm, VI_NULL);
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ViSession vi = open_instr(rm, "VXI0::1::INSTR");
  EXPECT_NE(vi, VI_NULL);
  viClose(rm);
}

}  // namespace
