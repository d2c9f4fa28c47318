/* A C11 client of the two platform libraries, as a C program on the station would be: it
   finds the multimeters through VISA and takes a DC-voltage reading through the driver, on
   the simulator's built-in default station. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "platform/visa/visa.h"
#include "platform/vxm/vxm.h"

/* The headers' constants are integer constant expressions of the right sign in C too. */
_Static_assert(VI_ERROR_TMO < 0 && VXM_ERROR_INSTRUMENT < 0, "errors are negative");
_Static_assert(VXM_WARN_OVERLOAD > 0 && VI_SUCCESS_MAX_CNT > 0, "warnings are positive");
_Static_assert(sizeof(ViStatus) == 4 && sizeof(ViSession) == 4, "32-bit status and session");

static int failures;

static void check(int ok, const char *what, ViStatus status) {
  if (!ok) {
    fprintf(stderr, "c_client: %s (status 0x%08X)\n", what, (unsigned)status);
    failures++;
  }
}

/* A switch over statuses compiles only if they are constant expressions. */
static const char *kind(ViStatus status) {
  switch (status) {
    case VI_SUCCESS: return "success";
    case VI_ERROR_RSRC_NFOUND: return "not found";
    case VXM_WARN_UNKNOWN_REVISION: return "unknown revision";
    default: return status < 0 ? "error" : "warning";
  }
}

/* Discovery as the panel does it: every VXI instrument, counting the supported model codes. */
static int count_multimeters(void) {
  ViSession rm = VI_NULL;
  ViStatus status = viOpenDefaultRM(&rm);
  check(status == VI_SUCCESS, "viOpenDefaultRM", status);
  if (status != VI_SUCCESS) return 0;
  ViFindList list = VI_NULL;
  ViUInt32 count = 0;
  ViChar desc[VI_FIND_BUFLEN];
  status = viFindRsrc(rm, "?*VXI[0-9]*::?*INSTR", &list, &count, desc);
  check(status == VI_SUCCESS && count > 0, "viFindRsrc", status);
  int found = 0;
  for (ViUInt32 i = 0; status == VI_SUCCESS && i < count; i++) {
    if (i > 0) status = viFindNext(list, desc);
    ViSession instr = VI_NULL;
    if (status != VI_SUCCESS || viOpen(rm, desc, VI_NO_LOCK, 0, &instr) != VI_SUCCESS) continue;
    ViUInt16 model = 0;
    if (viGetAttribute(instr, VI_ATTR_MODEL_CODE, &model) == VI_SUCCESS) {
      model &= 0x0FFF;
      if (model == 324 || model == 356 || model == 579) found++;
    }
    viClose(instr);
  }
  viClose(list);
  viClose(rm);
  return found;
}

int main(void) {
  check(count_multimeters() == 2, "the default station has two multimeters", VI_SUCCESS);

  ViSession vi = VI_NULL;
  ViStatus status = vxm_init("VXI0::24::INSTR", VI_TRUE, VI_TRUE, &vi);
  check(status == VI_SUCCESS && vi != VI_NULL, "vxm_init", status);
  if (vi == VI_NULL) return 1;

  ViChar driverRev[256], instrRev[256];
  status = vxm_revision_query(vi, driverRev, instrRev);
  check(status == VI_SUCCESS && driverRev[0] != '\0', "vxm_revision_query", status);

  status = vxm_configure(vi, VXM_FUNC_VDC);
  check(status == VI_SUCCESS, "vxm_configure", status);
  ViInt16 function = VXM_FUNC_OTHER, autoRange = 0;
  ViReal64 range = 0;
  status = vxm_conf_Q(vi, &function, &autoRange, &range);
  check(status == VI_SUCCESS && function == VXM_FUNC_VDC, "vxm_conf_Q", status);

  ViInt32 overloaded = -1;
  ViReal64 reading = 0;
  status = vxm_read_Q(vi, &overloaded, &reading);
  check(status == VI_SUCCESS && overloaded == 0 && fabs(reading - 1.234567) < 1e-4, "vxm_read_Q",
        status);

  /* The driver explains a status in a C buffer of 256 characters. */
  ViChar message[256];
  memset(message, 0, sizeof message);
  status = vxm_error_message(vi, VI_ERROR_TMO, message);
  check(status == VI_SUCCESS && message[0] != '\0' && memchr(message, '\0', sizeof message),
        "vxm_error_message", status);

  check(vxm_init("VXI7::99::INSTR", VI_TRUE, VI_TRUE, &(ViSession){0}) == VI_ERROR_RSRC_NFOUND,
        kind(VI_ERROR_RSRC_NFOUND), VI_ERROR_RSRC_NFOUND);

  status = vxm_close(vi);
  check(status == VI_SUCCESS, "vxm_close", status);
  if (failures == 0) printf("c_client: %.6f V on VXI0::24::INSTR\n", reading);
  return failures == 0 ? 0 : 1;
}
