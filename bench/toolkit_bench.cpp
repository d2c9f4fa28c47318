// Drawing cost of a reading: RESULT written and the panel's events processed, on Qt's
// offscreen platform; and the same value written again, which must draw nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

#include "ui/dmm_uir.h"
#include "ui/runtime.h"
#include "ui/toolkit.h"

namespace {

int mainPanelForBench = 0;  // MP, loaded and shown once for every benchmark

void ChangedReading(benchmark::State &state) {
  double v = 1.0;
  for (auto _ : state) {
    v += 1e-6;
    SetCtrlVal(mainPanelForBench, mp::RESULT, v);
    ProcessSystemEvents();
  }
}
BENCHMARK(ChangedReading);

void SameReading(benchmark::State &state) {
  SetCtrlVal(mainPanelForBench, mp::RESULT, 2.5);
  ProcessSystemEvents();
  for (auto _ : state) {
    SetCtrlVal(mainPanelForBench, mp::RESULT, 2.5);
    ProcessSystemEvents();
  }
}
BENCHMARK(SameReading);

// A reading's full redraw of the settings: the range ring rebuilt with the same items.
void SameSettingsRedrawn(benchmark::State &state) {
  const std::pair<const char *, double> items[] = {{"AUTO", 0}, {"0.1", 0.1}, {"1", 1}, {"10", 10}, {"100", 100}};
  for (auto _ : state) {
    ClearListCtrl(mainPanelForBench, mp::RANGE);
    for (auto [text, value] : items) InsertListItem(mainPanelForBench, mp::RANGE, -1, text, value);
    SetCtrlVal(mainPanelForBench, mp::RANGE, 10.0);
    SetCtrlVal(mainPanelForBench, mp::MODE, uint16_t(5));
    ProcessSystemEvents();
  }
}
BENCHMARK(SameSettingsRedrawn);

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!StartRuntime(&argc, argv)) return 1;
  mainPanelForBench = LoadPanel(0, "dmm.uir", MP);
  if (mainPanelForBench < 0) return 1;
  DisplayPanel(mainPanelForBench);
  ProcessSystemEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  DiscardPanel(mainPanelForBench);
  StopRuntime();
  return 0;
}
