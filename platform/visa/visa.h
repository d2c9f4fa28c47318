// SPDX-License-Identifier: MIT
// The subset of the VISA C interface (VPP-4.3) used by discovery and the driver,
// with the standard's published status and attribute values. A C header (C11 and C++).
#pragma once
#include "platform/visa/visatype.h"

// C linkage for C++ callers; exported from the shared library.
#ifdef __cplusplus
#define VISA_API extern "C" __attribute__((visibility("default")))
#else
#define VISA_API extern __attribute__((visibility("default")))
#endif

// Completion codes.
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085)
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003)
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004)
#define VI_SUCCESS_DEV_NPRESENT ((ViStatus)0x3FFF007D)
#define VI_WARN_NULL_OBJECT ((ViStatus)0x3FFF0082)
#define VI_WARN_NSUP_ATTR_STATE ((ViStatus)0x3FFF0084)

// Error codes (negative as ViStatus).
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000E)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000F)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013)
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015)
#define VI_ERROR_CLOSING_FAILED ((ViStatus)0xBFFF0016)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001D)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001E)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001F)
#define VI_ERROR_INV_SETUP ((ViStatus)0xBFFF003A)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003C)
#define VI_ERROR_IO ((ViStatus)0xBFFF003E)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067)
#define VI_ERROR_USER_BUF ((ViStatus)0xBFFF0071)
#define VI_ERROR_RSRC_BUSY ((ViStatus)0xBFFF0072)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078)
#define VI_ERROR_LIBRARY_NFOUND ((ViStatus)0xBFFF009E)
// Errors that only a real bus or a remote resource gives; the driver explains them.
#define VI_ERROR_ABORT ((ViStatus)0xBFFF0030)
#define VI_ERROR_RAW_WR_PROT_VIOL ((ViStatus)0xBFFF0034)
#define VI_ERROR_RAW_RD_PROT_VIOL ((ViStatus)0xBFFF0035)
#define VI_ERROR_OUTP_PROT_VIOL ((ViStatus)0xBFFF0036)
#define VI_ERROR_INP_PROT_VIOL ((ViStatus)0xBFFF0037)
#define VI_ERROR_BERR ((ViStatus)0xBFFF0038)
#define VI_ERROR_IN_PROGRESS ((ViStatus)0xBFFF0039)
#define VI_ERROR_NLISTENERS ((ViStatus)0xBFFF005F)
#define VI_ERROR_NSYS_CNTLR ((ViStatus)0xBFFF0061)
#define VI_ERROR_NIMPL_OPER ((ViStatus)0xBFFF0081)
#define VI_ERROR_INTF_NUM_NCONFIG ((ViStatus)0xBFFF00A5)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6)
#define VI_ERROR_NPERMISSION ((ViStatus)0xBFFF00A8)

// Attributes.
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002)
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001A)
#define VI_ATTR_MAINFRAME_LA ((ViAttr)0x3FFF0070)
#define VI_ATTR_MANF_ID ((ViAttr)0x3FFF00D9)
#define VI_ATTR_VXI_LA ((ViAttr)0x3FFF00D5)
#define VI_ATTR_MODEL_CODE ((ViAttr)0x3FFF00DF)
#define VI_ATTR_SLOT ((ViAttr)0x3FFF00E8)
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018)
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038)
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016)
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001)
#define VI_ATTR_RSRC_IMPL_VERSION ((ViAttr)0x3FFF0003)
#define VI_ATTR_RSRC_SPEC_VERSION ((ViAttr)0x3FFF0170)
#define VI_ATTR_RSRC_MANF_NAME ((ViAttr)0xBFFF0174)
#define VI_ATTR_RSRC_MANF_ID ((ViAttr)0x3FFF0175)
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171)
#define VI_ATTR_INTF_NUM ((ViAttr)0x3FFF0176)

#define VI_NO_LOCK ((ViAccessMode)0)
#define VI_EXCLUSIVE_LOCK ((ViAccessMode)1)
#define VI_SHARED_LOCK ((ViAccessMode)2)
#define VI_LOAD_CONFIG ((ViAccessMode)4)
#define VI_TMO_IMMEDIATE ((ViUInt32)0)
#define VI_TMO_INFINITE ((ViUInt32)0xFFFFFFFF)
#define VI_INTF_GPIB ((ViUInt16)1)
#define VI_INTF_VXI ((ViUInt16)2)
#define VI_INTF_GPIB_VXI ((ViUInt16)3)
#define VI_INTF_ASRL ((ViUInt16)4)
#define VI_INTF_PXI ((ViUInt16)5)
#define VI_INTF_TCPIP ((ViUInt16)6)
#define VI_INTF_USB ((ViUInt16)7)
#define VI_FIND_BUFLEN 256
#define VI_ALL_ENABLED_EVENTS ((ViEventType)0x3FFF7FFF)
#define VI_ALL_MECH ((ViEventMech)0xFFFF)

VISA_API ViStatus viOpenDefaultRM(ViSession *rm);
VISA_API ViStatus viFindRsrc(ViSession rm, ViConstString expr, ViFindList *list, ViUInt32 *count,
                             ViChar desc[]);
VISA_API ViStatus viFindNext(ViFindList list, ViChar desc[]);
VISA_API ViStatus viParseRsrc(ViSession rm, ViConstRsrc name, ViUInt16 *intfType,
                              ViUInt16 *intfNum);
VISA_API ViStatus viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16 *intfType,
                                ViUInt16 *intfNum, ViChar rsrcClass[], ViChar expandedName[],
                                ViChar aliasIfExists[]);
VISA_API ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                         ViSession *vi);
VISA_API ViStatus viClose(ViObject vi);
VISA_API ViStatus viGetAttribute(ViObject vi, ViAttr attr, void *value);
VISA_API ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value);
VISA_API ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32 *retCount);
VISA_API ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32 *retCount);
VISA_API ViStatus viClear(ViSession vi);
VISA_API ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]);
VISA_API ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViEventMech mechanism);
VISA_API ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViEventMech mechanism);

// Locks and the small operations of message-based resources: optional for the loader,
// which forwards them when the library it picked has them.
typedef ViString ViKeyId;
typedef ViConstString ViConstKeyId;
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009A)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0020)
#define VI_ERROR_INV_ACCESS_KEY ((ViStatus)0xBFFF0021)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003D)
#define VI_ERROR_INV_PROT ((ViStatus)0xBFFF0079)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009C)
#define VI_ATTR_RSRC_LOCK_STATE ((ViAttr)0x3FFF0004)
#define VI_ATTR_INTF_INST_NAME ((ViAttr)0xBFFF00E9)
#define VI_TRIG_PROT_DEFAULT ((ViUInt16)0)
#define VI_TRIG_PROT_ON ((ViUInt16)1)
#define VI_TRIG_PROT_OFF ((ViUInt16)2)
#define VI_TRIG_PROT_SYNC ((ViUInt16)5)
#define VI_READ_BUF ((ViUInt16)1)
#define VI_WRITE_BUF ((ViUInt16)2)
#define VI_READ_BUF_DISCARD ((ViUInt16)4)
#define VI_WRITE_BUF_DISCARD ((ViUInt16)8)
#define VI_IO_IN_BUF ((ViUInt16)16)
#define VI_IO_OUT_BUF ((ViUInt16)32)
#define VI_IO_IN_BUF_DISCARD ((ViUInt16)64)
#define VI_IO_OUT_BUF_DISCARD ((ViUInt16)128)

VISA_API ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar accessKey[]);
VISA_API ViStatus viUnlock(ViSession vi);
VISA_API ViStatus viReadSTB(ViSession vi, ViUInt16 *status);
VISA_API ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol);
VISA_API ViStatus viFlush(ViSession vi, ViUInt16 mask);
