// The subset of the VISA C interface (VPP-4.3) used by discovery and the driver,
// with the standard's published status and attribute values.
#pragma once
#include "platform/visa/visatype.h"

#define VISA_API extern "C" __attribute__((visibility("default")))

// Completion codes.
constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
constexpr ViStatus VI_SUCCESS_EVENT_DIS = 0x3FFF0003;
constexpr ViStatus VI_SUCCESS_QUEUE_EMPTY = 0x3FFF0004;
constexpr ViStatus VI_SUCCESS_DEV_NPRESENT = 0x3FFF007D;
constexpr ViStatus VI_WARN_NULL_OBJECT = 0x3FFF0082;
constexpr ViStatus VI_WARN_NSUP_ATTR_STATE = 0x3FFF0084;

// Error codes (negative as ViStatus).
constexpr ViStatus VI_ERROR_SYSTEM_ERROR = (ViStatus)0xBFFF0000;
constexpr ViStatus VI_ERROR_INV_OBJECT = (ViStatus)0xBFFF000E;
constexpr ViStatus VI_ERROR_RSRC_LOCKED = (ViStatus)0xBFFF000F;
constexpr ViStatus VI_ERROR_INV_EXPR = (ViStatus)0xBFFF0010;
constexpr ViStatus VI_ERROR_RSRC_NFOUND = (ViStatus)0xBFFF0011;
constexpr ViStatus VI_ERROR_INV_RSRC_NAME = (ViStatus)0xBFFF0012;
constexpr ViStatus VI_ERROR_INV_ACC_MODE = (ViStatus)0xBFFF0013;
constexpr ViStatus VI_ERROR_TMO = (ViStatus)0xBFFF0015;
constexpr ViStatus VI_ERROR_CLOSING_FAILED = (ViStatus)0xBFFF0016;
constexpr ViStatus VI_ERROR_NSUP_ATTR = (ViStatus)0xBFFF001D;
constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = (ViStatus)0xBFFF001E;
constexpr ViStatus VI_ERROR_ATTR_READONLY = (ViStatus)0xBFFF001F;
constexpr ViStatus VI_ERROR_INV_SETUP = (ViStatus)0xBFFF003A;
constexpr ViStatus VI_ERROR_ALLOC = (ViStatus)0xBFFF003C;
constexpr ViStatus VI_ERROR_IO = (ViStatus)0xBFFF003E;
constexpr ViStatus VI_ERROR_NSUP_OPER = (ViStatus)0xBFFF0067;
constexpr ViStatus VI_ERROR_USER_BUF = (ViStatus)0xBFFF0071;
constexpr ViStatus VI_ERROR_RSRC_BUSY = (ViStatus)0xBFFF0072;
constexpr ViStatus VI_ERROR_INV_PARAMETER = (ViStatus)0xBFFF0078;
constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = (ViStatus)0xBFFF009E;

// Attributes.
constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002;
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
constexpr ViAttr VI_ATTR_MAINFRAME_LA = 0x3FFF0070;
constexpr ViAttr VI_ATTR_MANF_ID = 0x3FFF00D9;
constexpr ViAttr VI_ATTR_VXI_LA = 0x3FFF00D5;
constexpr ViAttr VI_ATTR_MODEL_CODE = 0x3FFF00DF;
constexpr ViAttr VI_ATTR_SLOT = 0x3FFF00E8;
constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;
constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;
constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016;
constexpr ViAttr VI_ATTR_RSRC_CLASS = 0xBFFF0001;
constexpr ViAttr VI_ATTR_RSRC_IMPL_VERSION = 0x3FFF0003;
constexpr ViAttr VI_ATTR_RSRC_SPEC_VERSION = 0x3FFF0170;
constexpr ViAttr VI_ATTR_RSRC_MANF_NAME = 0xBFFF0174;
constexpr ViAttr VI_ATTR_RSRC_MANF_ID = 0x3FFF0175;
constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171;
constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176;

constexpr ViAccessMode VI_NO_LOCK = 0;
constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;
constexpr ViAccessMode VI_SHARED_LOCK = 2;
constexpr ViAccessMode VI_LOAD_CONFIG = 4;
constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFF;
constexpr ViUInt16 VI_INTF_GPIB = 1;
constexpr ViUInt16 VI_INTF_VXI = 2;
constexpr ViUInt16 VI_INTF_GPIB_VXI = 3;
constexpr ViUInt16 VI_INTF_ASRL = 4;
constexpr ViUInt16 VI_INTF_PXI = 5;
constexpr ViUInt16 VI_INTF_TCPIP = 6;
constexpr ViUInt16 VI_INTF_USB = 7;
constexpr int VI_FIND_BUFLEN = 256;
constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFF;
constexpr ViEventMech VI_ALL_MECH = 0xFFFF;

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
constexpr ViStatus VI_SUCCESS_NESTED_SHARED = 0x3FFF0099;
constexpr ViStatus VI_SUCCESS_NESTED_EXCLUSIVE = 0x3FFF009A;
constexpr ViStatus VI_ERROR_INV_LOCK_TYPE = (ViStatus)0xBFFF0020;
constexpr ViStatus VI_ERROR_INV_ACCESS_KEY = (ViStatus)0xBFFF0021;
constexpr ViStatus VI_ERROR_INV_MASK = (ViStatus)0xBFFF003D;
constexpr ViStatus VI_ERROR_INV_PROT = (ViStatus)0xBFFF0079;
constexpr ViStatus VI_ERROR_SESN_NLOCKED = (ViStatus)0xBFFF009C;
constexpr ViAttr VI_ATTR_RSRC_LOCK_STATE = 0x3FFF0004;
constexpr ViAttr VI_ATTR_INTF_INST_NAME = 0xBFFF00E9;
constexpr ViUInt16 VI_TRIG_PROT_DEFAULT = 0;
constexpr ViUInt16 VI_TRIG_PROT_ON = 1;
constexpr ViUInt16 VI_TRIG_PROT_OFF = 2;
constexpr ViUInt16 VI_TRIG_PROT_SYNC = 5;
constexpr ViUInt16 VI_READ_BUF = 1;
constexpr ViUInt16 VI_WRITE_BUF = 2;
constexpr ViUInt16 VI_READ_BUF_DISCARD = 4;
constexpr ViUInt16 VI_WRITE_BUF_DISCARD = 8;
constexpr ViUInt16 VI_IO_IN_BUF = 16;
constexpr ViUInt16 VI_IO_OUT_BUF = 32;
constexpr ViUInt16 VI_IO_IN_BUF_DISCARD = 64;
constexpr ViUInt16 VI_IO_OUT_BUF_DISCARD = 128;

VISA_API ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar accessKey[]);
VISA_API ViStatus viUnlock(ViSession vi);
VISA_API ViStatus viReadSTB(ViSession vi, ViUInt16 *status);
VISA_API ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol);
VISA_API ViStatus viFlush(ViSession vi, ViUInt16 mask);
