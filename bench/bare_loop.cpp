// The bare driver loop, the yardstick of the benchmarks that time the program and dmm-read
// (bench/xvfb-cyclic.sh, bench/reader-bench.sh): the instrument opened as they open it and
// the driver calls of their readings, with nothing drawn or written.
//   bare_loop panel DESCRIPTOR SECONDS   the panel's four calls a reading (the reading and
//                                        the three queries of its read-back) for SECONDS
//   bare_loop reader DESCRIPTOR COUNT    dmm-read's settings, then COUNT readings
// Prints the readings per second, from the first reading to the end of the last.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "measurement/range_calls.h"
#include "platform/vxm/vxm.h"

namespace {

using Clock = std::chrono::steady_clock;

ViSession vi = VI_NULL;

bool Failed(ViStatus st) {
  if (st >= 0) return false;
  char text[256] = "";
  vxm_error_message(vi, st, text);
  std::fprintf(stderr, "bare_loop: a driver call failed: %s (0x%08X)\n", text, unsigned(st));
  return true;
}

// The panel's reading: the reading, then the function, autozero and input impedance read back.
long PanelLoop(double seconds, Clock::time_point start) {
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  ViInt32 overloaded = 0;
  ViReal64 reading = 0, range = 0;
  ViInt16 function = 0, autoRange = 0, autozero = 0, autoimp = 0;
  long readings = 0;
  for (Clock::time_point now = start; now < end; now = Clock::now(), ++readings) {
    ViStatus st = vxm_read_Q(vi, &overloaded, &reading);
    if (st >= 0) st = vxm_conf_Q(vi, &function, &autoRange, &range);
    if (st >= 0) st = vxm_calZeroAuto_Q(vi, &autozero);
    if (st >= 0) st = vxm_inpImpAuto_Q(vi, &autoimp);
    if (Failed(st)) return -1;
  }
  return readings;
}

// dmm-read's run at its defaults: DC volts in auto range, input impedance off, autozero on.
long ReaderLoop(long count) {
  ViStatus st = vxm_configure(vi, VXM_FUNC_VDC);
  if (st >= 0) st = RangeCallOf(VXM_FUNC_VDC)(vi, 1, 0);
  if (st >= 0) st = vxm_inpImpAuto(vi, 0);
  if (st >= 0) st = vxm_calZeroAuto(vi, 1);
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  for (long i = 0; i < count && st >= 0; ++i) st = vxm_read_Q(vi, &overloaded, &reading);
  return Failed(st) ? -1 : count;
}

}  // namespace

int main(int argc, char **argv) {
  const bool panel = argc == 4 && std::strcmp(argv[1], "panel") == 0;
  const bool reader = argc == 4 && std::strcmp(argv[1], "reader") == 0;
  if (!panel && !reader) {
    std::fprintf(stderr, "usage: bare_loop panel DESCRIPTOR SECONDS | bare_loop reader DESCRIPTOR COUNT\n");
    return 2;
  }
  if (Failed(vxm_init(argv[2], VI_TRUE, VI_TRUE, &vi))) return 1;
  const Clock::time_point start = Clock::now();
  long readings = panel ? PanelLoop(std::atof(argv[3]), start) : ReaderLoop(std::atol(argv[3]));
  if (readings < 0) return 1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  vxm_close(vi);
  std::printf("%.4f\n", double(readings) / seconds);
  return 0;
}
