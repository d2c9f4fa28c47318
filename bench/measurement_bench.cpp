// The panel's own cost of a reading: one pass of the event loop during a cyclic run (the
// reading, the read-back and the redraw), on the real widgets with a driver stand-in that
// answers at once, so that only the program and the toolkit are timed. The main panel is
// shown, as the operator has it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/shared/shared.h"
#include "measurement/measurement.h"
#include "tests/support/panels.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/runtime.h"
#include "ui/toolkit.h"

namespace {

// Readings that change on every pass, as a live input gives them.
void CyclicPass(benchmark::State &state) {
  vxmrec::Reset();
  vxmrec::Script().autoRange = 0;
  vxmrec::Script().range = 10;
  vi = 77;
  Mode = MODE_U;
  Cycle = 1;
  Run = 1;
  SetMPstate();
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(1));
  double reading = 1.0;
  for (auto _ : state) {
    vxmrec::Script().reading = reading;
    reading += 1e-6;
    ProcessSystemEvents();
    if (Run != 0) mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0);
    vxmrec::ClearLog();
  }
  if (Run == 0) state.SkipWithError("the run stopped");
  Run = 0;
}
BENCHMARK(CyclicPass);

// A change of range: seven driver calls, two redraws.
void RangeChange(benchmark::State &state) {
  vxmrec::Reset();
  vi = 77;
  Mode = MODE_U;
  Run = 0;
  int item = 1;
  for (auto _ : state) {
    Range = RangesU[item];
    vxmrec::Script().autoRange = 0;
    vxmrec::Script().range = Range;
    SetMPstate();
    SetDMMstate();
    item = item % (RANGES_U_COUNT - 1) + 1;
    vxmrec::ClearLog();
  }
}
BENCHMARK(RangeChange);

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!StartRuntime(&argc, argv)) return 1;
  if (!LoadProgramPanels()) return 1;
  DisplayPanel(mainPanel);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DiscardProgramPanels();
  StopRuntime();
  return 0;
}
