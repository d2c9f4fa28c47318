// The cost of the panel's cyclic sequence through the driver: one reading and the three
// queries of the read-back, against the simulated station with no reading time.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include "platform/vxm/vxm.h"

namespace {

constexpr const char *DESCRIPTOR = "VXI0::1::INSTR";

void CyclicSequence(benchmark::State &state) {
  ViSession vi = VI_NULL;
  ViStatus st = vxm_init(DESCRIPTOR, VI_TRUE, VI_TRUE, &vi);
  if (st != VI_SUCCESS) {
    char text[256];
    vxm_error_message(vi, st, text);
    state.SkipWithError(text);
    return;
  }
  ViInt32 overloaded = 0;
  ViReal64 reading = 0, range = 0;
  ViInt16 function = 0, autoRange = 0, autozero = 0, autoimp = 0;
  for (auto _ : state) {
    st = vxm_read_Q(vi, &overloaded, &reading);
    if (st >= 0) st = vxm_conf_Q(vi, &function, &autoRange, &range);
    if (st >= 0) st = vxm_calZeroAuto_Q(vi, &autozero);
    if (st >= 0) st = vxm_inpImpAuto_Q(vi, &autoimp);
    if (st < 0) {
      state.SkipWithError("a driver call failed");
      break;
    }
    benchmark::DoNotOptimize(reading);
  }
  vxm_close(vi);
}
BENCHMARK(CyclicSequence);

void SingleReading(benchmark::State &state) {
  ViSession vi = VI_NULL;
  if (vxm_init(DESCRIPTOR, VI_TRUE, VI_TRUE, &vi) != VI_SUCCESS) {
    state.SkipWithError("vxm_init failed");
    return;
  }
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  for (auto _ : state) {
    if (vxm_read_Q(vi, &overloaded, &reading) < 0) {
      state.SkipWithError("vxm_read_Q failed");
      break;
    }
    benchmark::DoNotOptimize(reading);
  }
  vxm_close(vi);
}
BENCHMARK(SingleReading);

}  // namespace

int main(int argc, char **argv) {
  // The bench's own station unless the caller names another.
  setenv("DMM_STATION", VXM_BENCH_STATION, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
