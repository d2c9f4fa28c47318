// The yardstick of bench/xvfb-cyclic.sh: the four driver calls of a reading as the program
// makes them (the reading and the three queries of the read-back), with no UI, for a given
// time. Prints the readings per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/vxm/vxm.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_loop DESCRIPTOR SECONDS\n");
    return 2;
  }
  ViSession vi = VI_NULL;
  ViStatus st = vxm_init(argv[1], VI_TRUE, VI_TRUE, &vi);
  if (st != VI_SUCCESS) {
    char text[256];
    vxm_error_message(vi, st, text);
    std::fprintf(stderr, "bare_loop: %s: %s\n", argv[1], text);
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::atof(argv[2])));
  ViInt32 overloaded = 0;
  ViReal64 reading = 0, range = 0;
  ViInt16 function = 0, autoRange = 0, autozero = 0, autoimp = 0;
  long readings = 0;
  Clock::time_point now = start;
  for (; now < end; now = Clock::now(), ++readings) {
    st = vxm_read_Q(vi, &overloaded, &reading);
    if (st >= 0) st = vxm_conf_Q(vi, &function, &autoRange, &range);
    if (st >= 0) st = vxm_calZeroAuto_Q(vi, &autozero);
    if (st >= 0) st = vxm_inpImpAuto_Q(vi, &autoimp);
    if (st < 0) {
      std::fprintf(stderr, "bare_loop: a driver call failed\n");
      return 1;
    }
  }
  vxm_close(vi);
  std::printf("%.4f\n", readings / std::chrono::duration<double>(now - start).count());
  return 0;
}
