// The yardstick of bench/reader-bench.sh: the driver loop that dmm-read's readings cost at
// least, with nothing written: the instrument opened as dmm-read opens it, the same
// settings sent, then N readings.
#include <cstdio>
#include <cstdlib>

#include "platform/vxm/vxm.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reader_bare_loop DESCRIPTOR COUNT\n");
    return 2;
  }
  ViSession vi = VI_NULL;
  ViStatus st = vxm_init(argv[1], VI_TRUE, VI_TRUE, &vi);
  if (st == VI_SUCCESS) st = vxm_configure(vi, VXM_FUNC_VDC);
  if (st >= 0) st = vxm_voltDcRang(vi, 1, 0);
  if (st >= 0) st = vxm_inpImpAuto(vi, 0);
  if (st >= 0) st = vxm_calZeroAuto(vi, 1);
  long count = std::atol(argv[2]);
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  for (long i = 0; i < count && st >= 0; ++i) st = vxm_read_Q(vi, &overloaded, &reading);
  if (st < 0) {
    std::fprintf(stderr, "reader_bare_loop: a driver call failed: 0x%08X\n", unsigned(st));
    return 1;
  }
  vxm_close(vi);
  return 0;
}
