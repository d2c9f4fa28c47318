// SPDX-License-Identifier: MIT
// The multimeter driver library: 17 functions in the instrument-driver conventions.
// Each returns a status: negative error, 0 success, positive warning. Texts are Windows-1251.
// A C header (C11 and C++), included by the program and by C clients of the library.
#pragma once
#include "platform/models/model_codes.h"  // VXM_MODEL_*: the multimeters the driver talks to
#include "platform/visa/visatype.h"

// C linkage for C++ callers; exported from the shared library.
#ifdef __cplusplus
#define VXM_API extern "C" __attribute__((visibility("default")))
#else
#define VXM_API extern __attribute__((visibility("default")))
#endif

// Measurement functions the driver takes and reports.
#define VXM_FUNC_FRES ((ViInt16)2)  // 4-wire resistance
#define VXM_FUNC_RES ((ViInt16)3)   // 2-wire resistance
#define VXM_FUNC_VDC ((ViInt16)5)   // DC voltage
#define VXM_FUNC_IDC ((ViInt16)7)   // DC current
// Functions vxm_conf_Q can report but vxm_configure does not select.
#define VXM_FUNC_VAC ((ViInt16)6)    // AC voltage
#define VXM_FUNC_OTHER ((ViInt16)0)  // a function the driver does not know

// Instrument-driver parameter errors (argument 1 is the session, 2 the next argument, ...).
#define VI_ERROR_PARAMETER1 ((ViStatus)0xBFFC0001)
#define VI_ERROR_PARAMETER2 ((ViStatus)0xBFFC0002)
#define VI_ERROR_PARAMETER3 ((ViStatus)0xBFFC0003)
#define VI_ERROR_PARAMETER4 ((ViStatus)0xBFFC0004)
#define VI_ERROR_FAIL_ID_QUERY ((ViStatus)0xBFFC0011)
#define VI_ERROR_INV_RESPONSE ((ViStatus)0xBFFC0012)

// Driver-specific codes.
#define VXM_ERROR_INSTRUMENT ((ViStatus)0xBFFC0800)  // the instrument's error queue reported an error
// The instrument was identified but its reset at initialisation failed: its state is
// unknown, so callers treat the session as unusable.
#define VXM_WARN_RESET_FAILED ((ViStatus)0x3FFC0801)
// The instrument answered with an identity the driver knows, of a firmware revision it
// was not written for; the session works.
#define VXM_WARN_UNKNOWN_REVISION ((ViStatus)0x3FFC0802)
// The reading was the instrument's overload value.
#define VXM_WARN_OVERLOAD ((ViStatus)0x3FFC0803)
// vxm_revision_query without a session: the driver revision only.
#define VXM_WARN_NO_INSTRUMENT ((ViStatus)0x3FFC0804)

VXM_API ViStatus vxm_init(ViConstRsrc resourceName, ViBoolean idQuery, ViBoolean reset,
                          ViSession *vi);
VXM_API ViStatus vxm_close(ViSession vi);
VXM_API ViStatus vxm_error_message(ViSession vi, ViStatus status, ViChar message[256]);
VXM_API ViStatus vxm_reset(ViSession vi);
VXM_API ViStatus vxm_self_test(ViSession vi, ViInt16 *result, ViChar message[256]);
VXM_API ViStatus vxm_revision_query(ViSession vi, ViChar driverRevision[256],
                                    ViChar instrumentRevision[256]);
VXM_API ViStatus vxm_configure(ViSession vi, ViInt16 function);
VXM_API ViStatus vxm_conf_Q(ViSession vi, ViInt16 *function, ViInt16 *autoRange, ViReal64 *range);
VXM_API ViStatus vxm_voltDcRang(ViSession vi, ViInt16 autoRange, ViReal64 range);
VXM_API ViStatus vxm_currDcRang(ViSession vi, ViInt16 autoRange, ViReal64 range);
VXM_API ViStatus vxm_resRang(ViSession vi, ViInt16 autoRange, ViReal64 range);
VXM_API ViStatus vxm_fresRang(ViSession vi, ViInt16 autoRange, ViReal64 range);
VXM_API ViStatus vxm_calZeroAuto(ViSession vi, ViInt16 state);
VXM_API ViStatus vxm_inpImpAuto(ViSession vi, ViInt16 state);
VXM_API ViStatus vxm_calZeroAuto_Q(ViSession vi, ViInt16 *state);
VXM_API ViStatus vxm_inpImpAuto_Q(ViSession vi, ViInt16 *state);
// overloaded: set to 1 when the reading is the instrument's overload value, else 0.
VXM_API ViStatus vxm_read_Q(ViSession vi, ViInt32 *overloaded, ViReal64 *reading);
