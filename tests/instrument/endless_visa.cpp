// A VISA library that reports 0xFFFFFFFF matches of every search and answers every
// viFindNext: match n is VXI0::n::INSTR, a VK-9 in slot 1 for n below 10, an instrument of
// another model after. It counts the viFindNext calls for the test.
#include <cstdio>
#include <cstdlib>

#include "platform/visa/visa.h"

namespace {
unsigned findNextCalls = 0;
unsigned current = 0;  // the match last reported
}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned EndlessFindNextCalls() { return findNextCalls; }

VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  *rm = 1;
  return VI_SUCCESS;
}
VISA_API ViStatus viFindRsrc(ViSession, ViConstString, ViFindList *list, ViUInt32 *count, ViChar desc[]) {
  *list = 2;
  *count = 0xFFFFFFFF;
  current = 0;
  std::snprintf(desc, 256, "VXI0::%u::INSTR", current);
  return VI_SUCCESS;
}
VISA_API ViStatus viFindNext(ViFindList, ViChar desc[]) {
  ++findNextCalls;
  std::snprintf(desc, 256, "VXI0::%u::INSTR", ++current);
  return VI_SUCCESS;
}
VISA_API ViStatus viParseRsrc(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *) { return VI_ERROR_INV_RSRC_NAME; }
VISA_API ViStatus viParseRsrcEx(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *, ViChar[], ViChar[], ViChar[]) {
  return VI_ERROR_INV_RSRC_NAME;
}
VISA_API ViStatus viOpen(ViSession, ViConstRsrc name, ViAccessMode, ViUInt32, ViSession *vi) {
  *vi = 0x1000 + ViSession(std::strtoul(name + 6, nullptr, 10));
  return VI_SUCCESS;
}
VISA_API ViStatus viClose(ViObject) { return VI_SUCCESS; }
VISA_API ViStatus viGetAttribute(ViObject vi, ViAttr attr, void *value) {
  ViUInt16 n = ViUInt16(vi - 0x1000);
  ViUInt16 v = attr == VI_ATTR_SLOT ? 1 : attr == VI_ATTR_VXI_LA ? ViUInt16(n + 1)
             : attr == VI_ATTR_MODEL_CODE ? (n < 10 ? 324 : 0x211) : 0;
  *static_cast<ViUInt16 *>(value) = v;
  return VI_SUCCESS;
}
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
