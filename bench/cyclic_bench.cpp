// What the operator gets from a cyclic run: the program's own loop pass (events, then
// mpStart) with the panels shown, against the bare loop of the same four driver calls, in
// pairs in the same run, on the simulated station at reading times 0, 1 ms and 20 ms.
// Reports the medians over the pairs of the ratio of reading rates, the microseconds the
// panel adds to a reading and the frames it draws per second. Runs on the display it is
// given (Xvfb through bench/xvfb-cyclic.sh); an offscreen platform has no X round trip.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/shared/shared.h"
#include "measurement/measurement.h"
#include "platform/vxm/vxm.h"
#include "tests/support/panels.h"
#include "ui/dmm_uir.h"
#include "ui/qt/frames.h"
#include "ui/runtime.h"
#include "ui/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

// The station's multimeters, by reading time (bench/cyclic_station.yaml).
struct Instrument {
  const char *descriptor;
  int readingTimeUs;
};
const Instrument INSTRUMENTS[] = {{"VXI0::1::INSTR", 0}, {"VXI0::2::INSTR", 1000}, {"VXI0::3::INSTR", 20000}};

constexpr double SIDE_SECONDS = 1.0;  // the time each side of a pair runs, roughly

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The driver calls of one reading as the program makes them, with nothing else.
bool BareReadings(ViSession session, int count) {
  ViInt32 overloaded = 0;
  ViReal64 reading = 0, range = 0;
  ViInt16 function = 0, autoRange = 0, autozero = 0, autoimp = 0;
  for (int i = 0; i < count; ++i) {
    if (vxm_read_Q(session, &overloaded, &reading) < 0) return false;
    if (vxm_conf_Q(session, &function, &autoRange, &range) < 0) return false;
    if (vxm_calZeroAuto_Q(session, &autozero) < 0) return false;
    if (vxm_inpImpAuto_Q(session, &autoimp) < 0) return false;
    benchmark::DoNotOptimize(reading);
  }
  return true;
}

// The program's event loop with a cyclic run active, for a number of passes.
bool PanelReadings(int count) {
  mnuCycleStart(menuBar, menu::CYCLE, nullptr, mainPanel);
  mnuStart(menuBar, menu::START, nullptr, mainPanel);
  for (int i = 0; i < count && Run != 0; ++i) {
    ProcessSystemEvents();
    if (Run != 0) mpStart(mainPanel, mp::START, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
  const bool ran = Run != 0;
  mnuStop(menuBar, menu::STOP, nullptr, mainPanel);
  ProcessSystemEvents();
  return ran;
}

void CyclicRun(benchmark::State &state) {
  const Instrument &instrument = INSTRUMENTS[state.range(0)];
  ViSession session = VI_NULL;
  if (vxm_init(instrument.descriptor, VI_TRUE, VI_TRUE, &session) != VI_SUCCESS) {
    state.SkipWithError("the simulated multimeter does not open");
    return;
  }
  // As start-up leaves it: the session open and the panel's settings sent.
  vi = session;
  GetMPstate();
  SetDMMstate();
  const int readings =
      instrument.readingTimeUs > 0 ? int(SIDE_SECONDS * 1e6 / instrument.readingTimeUs) : 300000;
  std::vector<double> ratios, addedUs, framesPerSecond;
  double bareRate = 0, panelRate = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    if (!BareReadings(session, readings)) {
      state.SkipWithError("a driver call failed");
      break;
    }
    const Clock::time_point t1 = Clock::now();
    const int64_t frames0 = tk::FramesDrawn();
    if (!PanelReadings(readings)) {
      state.SkipWithError("the run stopped");
      break;
    }
    const Clock::time_point t2 = Clock::now();
    const double bare = Seconds(t1 - t0), panel = Seconds(t2 - t1);
    state.SetIterationTime(bare + panel);
    ratios.push_back(bare / panel);
    addedUs.push_back((panel - bare) / readings * 1e6);
    framesPerSecond.push_back(double(tk::FramesDrawn() - frames0) / panel);
    bareRate = readings / bare;
    panelRate = readings / panel;
  }
  vi = 0;
  vxm_close(session);
  state.counters["ratio"] = Median(ratios);
  state.counters["us_added"] = Median(addedUs);
  state.counters["frames_per_s"] = Median(framesPerSecond);
  state.counters["bare_per_s"] = bareRate;
  state.counters["panel_per_s"] = panelRate;
}
// 0, 1 ms and 20 ms of reading time; seven pairs each, as medians.
BENCHMARK(CyclicRun)->DenseRange(0, 2)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  setenv("DMM_STATION", CYCLIC_BENCH_STATION, 0);
  if (!StartRuntime(&argc, argv)) return 1;
  if (!LoadProgramPanels()) return 1;
  DisplayPanel(mainPanel);
  // Until the window is up and drawn, so that only the run is timed.
  for (Clock::time_point end = Clock::now() + std::chrono::milliseconds(500); Clock::now() < end;)
    ProcessSystemEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("platform", QGuiApplication::platformName().toStdString());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DiscardProgramPanels();
  StopRuntime();
  return 0;
}
