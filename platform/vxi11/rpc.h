// ONC RPC version 2 messages: the call header and every form of reply, accepted or denied.
#pragma once
#include <cstdint>
#include "platform/vxi11/xdr.h"

namespace vxi11 {

constexpr uint32_t RPC_VERSION = 2;
constexpr uint32_t MSG_CALL = 0;
constexpr uint32_t MSG_REPLY = 1;
constexpr uint32_t AUTH_NONE = 0;
// The longest credential or verifier body RPC allows.
constexpr size_t AUTH_BODY_CAP = 400;

enum class AcceptStat : uint32_t {
  SUCCESS = 0,        // the results follow
  PROG_UNAVAIL = 1,   // no such program here
  PROG_MISMATCH = 2,  // versions low..high are served
  PROC_UNAVAIL = 3,   // no such procedure
  GARBAGE_ARGS = 4,   // the arguments did not decode
  SYSTEM_ERR = 5,
};

enum class RejectStat : uint32_t {
  RPC_MISMATCH = 0,  // RPC versions low..high are served
  AUTH_ERROR = 1,    // with an auth_stat
};

struct Call {
  uint32_t xid = 0;
  uint32_t prog = 0;
  uint32_t vers = 0;
  uint32_t proc = 0;
};

// The call header, with no credentials (AUTH_NONE); the arguments follow it.
void PutCall(Encoder &e, const Call &call);

enum class CallCheck {
  OK,           // a version 2 call: its arguments follow
  NOT_A_CALL,   // a reply or another message type; xid is set
  RPC_VERSION,  // a call of another RPC version; xid is set, answer RPC_MISMATCH
  GARBAGE,      // truncated, or a credential over its cap
};

// Decodes a call header up to its arguments; credentials of any flavour are skipped.
CallCheck GetCall(Decoder &d, Call *call);

struct Reply {
  uint32_t xid = 0;
  bool accepted = true;
  AcceptStat accept = AcceptStat::SUCCESS;       // when accepted
  RejectStat reject = RejectStat::RPC_MISMATCH;  // when denied
  uint32_t low = 0, high = 0;  // the versions served, on PROG_MISMATCH and RPC_MISMATCH
  uint32_t auth_stat = 0;      // on AUTH_ERROR
};

// The reply header; after an accepted SUCCESS the results follow it.
void PutReply(Encoder &e, const Reply &reply);
// Decodes a reply header up to its results; false when it is not a whole reply header.
bool GetReply(Decoder &d, Reply *reply);

}  // namespace vxi11
