// Portmapper version 2 for the station's programs: NULL, SET, UNSET and GETPORT.
#include "platform/station/portmapper.h"

#include "platform/station/links.h"
#include "platform/vxi11/core.h"
#include "platform/vxi11/portmap.h"
#include "platform/vxi11/rpc.h"

namespace station {

using namespace vxi11;

bool PortmapperAnswer(Decoder &d, uint16_t core_port, Encoder &out) {
  Call call;
  CallCheck check = GetCall(d, &call);
  if (check == CallCheck::GARBAGE || check == CallCheck::NOT_A_CALL) return false;
  Reply r;
  r.xid = call.xid;
  if (check == CallCheck::RPC_VERSION) {
    r.accepted = false;
    r.low = r.high = RPC_VERSION;
  } else if (call.prog != PMAP_PROG) {
    r.accept = AcceptStat::PROG_UNAVAIL;
  } else if (call.vers != PMAP_VERS) {
    r.accept = AcceptStat::PROG_MISMATCH;
    r.low = r.high = PMAP_VERS;
  } else if (call.proc != PMAP_NULL && call.proc != PMAP_SET && call.proc != PMAP_UNSET && call.proc != PMAP_GETPORT) {
    r.accept = AcceptStat::PROC_UNAVAIL;
  }
  Mapping m;
  if (r.accepted && r.accept == AcceptStat::SUCCESS && call.proc != PMAP_NULL && !Get(d, &m))
    r.accept = AcceptStat::GARBAGE_ARGS;
  PutReply(out, r);
  if (!r.accepted || r.accept != AcceptStat::SUCCESS || call.proc == PMAP_NULL) return true;
  if (call.proc == PMAP_GETPORT) {
    bool ours = m.prot == PMAP_IPPROTO_TCP && m.vers == DEVICE_VERSION;
    PutU32(out, ours && m.prog == DEVICE_CORE ? core_port : ours && m.prog == DEVICE_ASYNC ? abort_port : 0);
  } else {
    PutBool(out, false);  // this portmapper knows only the station's own programs
  }
  return true;
}

}  // namespace station
