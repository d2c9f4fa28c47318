// ONC RPC version 2 call and reply headers.
#include "platform/vxi11/rpc.h"

namespace vxi11 {
namespace {

void PutNoAuth(Encoder &e) {
  PutU32(e, AUTH_NONE);
  PutOpaque(e, {});
}

void SkipAuth(Decoder &d) {
  GetU32(d);
  GetOpaque(d, AUTH_BODY_CAP);
}

}  // namespace

void PutCall(Encoder &e, const Call &call) {
  PutU32(e, call.xid);
  PutU32(e, MSG_CALL);
  PutU32(e, RPC_VERSION);
  PutU32(e, call.prog);
  PutU32(e, call.vers);
  PutU32(e, call.proc);
  PutNoAuth(e);
  PutNoAuth(e);
}

CallCheck GetCall(Decoder &d, Call *call) {
  *call = Call{};
  call->xid = GetU32(d);
  uint32_t type = GetU32(d);
  if (d.failed) return CallCheck::GARBAGE;
  if (type != MSG_CALL) return CallCheck::NOT_A_CALL;
  if (GetU32(d) != RPC_VERSION) return d.failed ? CallCheck::GARBAGE : CallCheck::RPC_VERSION;
  call->prog = GetU32(d);
  call->vers = GetU32(d);
  call->proc = GetU32(d);
  SkipAuth(d);
  SkipAuth(d);
  return d.failed ? CallCheck::GARBAGE : CallCheck::OK;
}

void PutReply(Encoder &e, const Reply &reply) {
  PutU32(e, reply.xid);
  PutU32(e, MSG_REPLY);
  PutU32(e, reply.accepted ? 0 : 1);
  if (reply.accepted) {
    PutNoAuth(e);
    PutU32(e, (uint32_t)reply.accept);
    if (reply.accept == AcceptStat::PROG_MISMATCH) {
      PutU32(e, reply.low);
      PutU32(e, reply.high);
    }
    return;
  }
  PutU32(e, (uint32_t)reply.reject);
  if (reply.reject == RejectStat::RPC_MISMATCH) {
    PutU32(e, reply.low);
    PutU32(e, reply.high);
  } else {
    PutU32(e, reply.auth_stat);
  }
}

bool GetReply(Decoder &d, Reply *reply) {
  *reply = Reply{};
  reply->xid = GetU32(d);
  if (GetU32(d) != MSG_REPLY) return false;
  uint32_t stat = GetU32(d);
  if (stat > 1) return false;
  reply->accepted = stat == 0;
  if (reply->accepted) {
    SkipAuth(d);
    uint32_t accept = GetU32(d);
    if (accept > (uint32_t)AcceptStat::SYSTEM_ERR) return false;
    reply->accept = (AcceptStat)accept;
    if (reply->accept == AcceptStat::PROG_MISMATCH) {
      reply->low = GetU32(d);
      reply->high = GetU32(d);
    }
    return !d.failed;
  }
  uint32_t reject = GetU32(d);
  if (reject > (uint32_t)RejectStat::AUTH_ERROR) return false;
  reply->reject = (RejectStat)reject;
  if (reply->reject == RejectStat::RPC_MISMATCH) {
    reply->low = GetU32(d);
    reply->high = GetU32(d);
  } else {
    reply->auth_stat = GetU32(d);
  }
  return !d.failed;
}

}  // namespace vxi11
