// A VISA library of the tests, with the required functions only, none of the optional ones.
// Its behaviour is switched by DMM_STUB_VISA, read at each call:
//   unset     a system VISA library that finds nothing: every function answers with a mark
//             (the resource manager kSystemMark), so a test can tell that the loader chose it;
//   endless   a search reports 0xFFFFFFFF matches and every viFindNext answers: match n is
//             VXI0::n::INSTR, a VK-9 in slot 1 for n below 10, an instrument of another model
//             after; StubFindNextCalls counts the viFindNext calls for the test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/models/model_codes.h"
#include "platform/visa/visa.h"

namespace {

constexpr ViSession kSystemMark = 0x4242;
constexpr ViSession kFirstSession = 0x1000;  // the endless search's session of match 0
unsigned findNextCalls = 0;
unsigned current = 0;  // the match last reported

bool Endless() {
  const char *mode = std::getenv("DMM_STUB_VISA");
  return mode != nullptr && std::strcmp(mode, "endless") == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned StubFindNextCalls() { return findNextCalls; }

VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  *rm = kSystemMark;
  return VI_SUCCESS;
}
VISA_API ViStatus viFindRsrc(ViSession, ViConstString, ViFindList *list, ViUInt32 *count, ViChar desc[]) {
  if (!Endless()) return VI_ERROR_RSRC_NFOUND;
  *list = kSystemMark + 1;
  *count = 0xFFFFFFFF;
  current = 0;
  std::snprintf(desc, VI_FIND_BUFLEN, "VXI0::%u::INSTR", current);
  return VI_SUCCESS;
}
VISA_API ViStatus viFindNext(ViFindList, ViChar desc[]) {
  if (!Endless()) return VI_ERROR_RSRC_NFOUND;
  ++findNextCalls;
  std::snprintf(desc, VI_FIND_BUFLEN, "VXI0::%u::INSTR", ++current);
  return VI_SUCCESS;
}
VISA_API ViStatus viParseRsrc(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *) { return VI_ERROR_INV_RSRC_NAME; }
VISA_API ViStatus viParseRsrcEx(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *, ViChar[], ViChar[], ViChar[]) {
  return VI_ERROR_INV_RSRC_NAME;
}
VISA_API ViStatus viOpen(ViSession, ViConstRsrc name, ViAccessMode, ViUInt32, ViSession *vi) {
  if (!Endless()) return VI_ERROR_RSRC_NFOUND;
  *vi = kFirstSession + ViSession(std::strtoul(name + 6, nullptr, 10));
  return VI_SUCCESS;
}
VISA_API ViStatus viClose(ViObject) { return VI_SUCCESS; }
VISA_API ViStatus viGetAttribute(ViObject vi, ViAttr attr, void *value) {
  if (!Endless()) return VI_ERROR_NSUP_ATTR;
  ViUInt16 n = ViUInt16(vi - kFirstSession);
  ViUInt16 v = attr == VI_ATTR_SLOT ? 1 : attr == VI_ATTR_VXI_LA ? ViUInt16(n + 1)
             : attr == VI_ATTR_MODEL_CODE ? (n < 10 ? VXM_MODEL_VK9 : 0x211) : 0;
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
