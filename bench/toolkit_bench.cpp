// Drawing cost of a reading: RESULT written and the panel's events processed; the same
// value written again, which must draw nothing; and the cost of one frame that shows a
// changed indicator, drawn at once. On Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise (bench/xvfb-cyclic.sh runs it on Xvfb).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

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

// One frame showing a changed indicator: the value written, the frame drawn now and the
// events processed, as a reading's loop does. Each frame alternates with the same pass
// without one (the last value written again, so nothing changes), after the same pause,
// so that the machine's load falls on both alike; frame_us is the median frame less the
// median pass without it, the cost of the frame alone. The argument is the pause in µs
// before each, as between the frames of a cyclic run (caches grow cold meanwhile); a
// negative one is spent spinning instead of asleep, which tells cold caches from a CPU
// woken from idle. Only the frames are timed. FRAMES=N draws N frames after each pause
// instead of 100 (for a profiler).
template <typename Write>
void Frame(benchmark::State &state, Write write) {
  using Clock = std::chrono::steady_clock;
  const auto pause = std::chrono::microseconds(std::abs(state.range(0)));
  const bool spin = state.range(0) < 0;
  auto rest = [&] {
    if (spin) {
      const auto end = Clock::now() + pause;
      while (Clock::now() < end) {
      }
    } else if (pause.count() > 0) {
      std::this_thread::sleep_for(pause);
    }
  };
  auto pass = [](auto &&change) {
    const auto start = Clock::now();
    change();
    ProcessDrawEvents();
    ProcessSystemEvents();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };
  std::vector<double> framed, plain;
  int64_t i = 0;
  for (auto _ : state) {
    rest();
    const double frame = pass([&] { write(++i); });
    state.SetIterationTime(frame / 1e6);
    framed.push_back(frame);
    rest();
    plain.push_back(pass([&] { write(i); }));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  state.counters["frame_us"] = median(framed) - median(plain);
  state.counters["pass_us"] = median(plain);
}
#define FRAME_BENCHMARK(name)                \
  BENCHMARK(name)->UseManualTime()->Arg(0); \
  BENCHMARK(name)->UseManualTime()->Arg(20000)->Iterations(std::getenv("FRAMES") ? std::atoi(std::getenv("FRAMES")) : 100); \
  BENCHMARK(name)->UseManualTime()->Arg(-20000)->Iterations(100)

// The event pass of a reading after a 1 ms reading time, as at the cyclic run's 1 ms:
// the same value written each time, so no frame is drawn.
void NoFrame(benchmark::State &state) {
  Frame(state, [](int64_t) { SetCtrlVal(mainPanelForBench, mp::RESULT, 2.5); });
}
BENCHMARK(NoFrame)->UseManualTime()->Arg(1000)->Iterations(1000);

void ResultFrame(benchmark::State &state) {
  Frame(state, [](int64_t i) { SetCtrlVal(mainPanelForBench, mp::RESULT, -1.234567e-10 * double(1 + i % 1000)); });
}
FRAME_BENCHMARK(ResultFrame);

void ShortResultFrame(benchmark::State &state) {  // "0.000000E+0" and "1.000000E+0"
  Frame(state, [](int64_t i) { SetCtrlVal(mainPanelForBench, mp::RESULT, double(i % 2)); });
}
FRAME_BENCHMARK(ShortResultFrame);

void AddressFrame(benchmark::State &state) {
  Frame(state, [](int64_t i) { SetCtrlVal(mainPanelForBench, mp::K, uint16_t(i % 2 ? 65535 : 12)); });
}
FRAME_BENCHMARK(AddressFrame);

void UnitsFrame(benchmark::State &state) {
  Frame(state, [](int64_t i) { SetCtrlVal(mainPanelForBench, mp::UNITS, i % 2 ? "    U=" : "    R="); });
}
FRAME_BENCHMARK(UnitsFrame);

void LedFrame(benchmark::State &state) {
  Frame(state, [](int64_t i) { SetCtrlVal(mainPanelForBench, mp::LED, int32_t(i % 2)); });
}
FRAME_BENCHMARK(LedFrame);

void StartFrame(benchmark::State &state) {
  Frame(state, [](int64_t i) { SetCtrlVal(mainPanelForBench, mp::START, int32_t(i % 2)); });
}
FRAME_BENCHMARK(StartFrame);

// Lets the window manager and the server map and expose the panel before any timing.
void Settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) ProcessSystemEvents();
  ProcessDrawEvents();
}

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!StartRuntime(&argc, argv)) return 1;
  mainPanelForBench = LoadPanel(0, "dmm.uir", MP);
  if (mainPanelForBench < 0) return 1;
  DisplayPanel(mainPanelForBench);
  Settle();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  DiscardPanel(mainPanelForBench);
  StopRuntime();
  return 0;
}
