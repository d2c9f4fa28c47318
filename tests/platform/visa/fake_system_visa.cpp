// A stand-in for a VISA library installed on the system: every function answers with a
// mark, so that a test can tell that the loader chose it.
#include "platform/visa/visa.h"

constexpr ViSession kMark = 0x4242;

VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  *rm = kMark;
  return VI_SUCCESS;
}
VISA_API ViStatus viFindRsrc(ViSession, ViConstString, ViFindList *, ViUInt32 *, ViChar[]) { return VI_ERROR_RSRC_NFOUND; }
VISA_API ViStatus viFindNext(ViFindList, ViChar[]) { return VI_ERROR_RSRC_NFOUND; }
VISA_API ViStatus viParseRsrc(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *) { return VI_ERROR_INV_RSRC_NAME; }
VISA_API ViStatus viParseRsrcEx(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *, ViChar[], ViChar[], ViChar[]) {
  return VI_ERROR_INV_RSRC_NAME;
}
VISA_API ViStatus viOpen(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession *) { return VI_ERROR_RSRC_NFOUND; }
VISA_API ViStatus viClose(ViObject) { return VI_SUCCESS; }
VISA_API ViStatus viGetAttribute(ViObject, ViAttr, void *) { return VI_ERROR_NSUP_ATTR; }
VISA_API ViStatus viSetAttribute(ViObject, ViAttr, ViAttrState) { return VI_ERROR_NSUP_ATTR; }
VISA_API ViStatus viRead(ViSession, ViBuf, ViUInt32, ViUInt32 *) { return VI_ERROR_TMO; }
VISA_API ViStatus viWrite(ViSession, ViConstBuf, ViUInt32, ViUInt32 *) { return VI_ERROR_TMO; }
VISA_API ViStatus viClear(ViSession) { return VI_SUCCESS; }
VISA_API ViStatus viStatusDesc(ViObject, ViStatus, ViChar desc[]) {
  desc[0] = '\0';
  return VI_SUCCESS;
}
VISA_API ViStatus viDisableEvent(ViSession, ViEventType, ViEventMech) { return VI_SUCCESS; }
VISA_API ViStatus viDiscardEvents(ViSession, ViEventType, ViEventMech) { return VI_SUCCESS; }
