// Access to a link's device while other links may hold its lock: the simulator's lock
// answers for an instrument; the command module's resource lock for the System instrument.
#pragma once
#include <cstdint>
#include "platform/station/links.h"
#include "platform/visa/visa.h"
#include "platform/vxi11/core.h"

namespace station {

// Runs op on the link's session; when another link holds the lock and the flags say
// WAITLOCK, waits up to lock_timeout for it, holds it for op and gives it back.
template <typename Op>
ViStatus WithLockWait(Link &l, int32_t flags, uint32_t lock_timeout, Op op) {
  ViStatus st = op();
  if (st != VI_ERROR_RSRC_LOCKED || (flags & vxi11::FLAG_WAITLOCK) == 0 || lock_timeout == 0) return st;
  if (viLock(l.vi, VI_EXCLUSIVE_LOCK, lock_timeout, nullptr, nullptr) < 0) return VI_ERROR_RSRC_LOCKED;
  st = op();
  viUnlock(l.vi);
  return st;
}

// Whether the System instrument may be used by this link now: no other link holds the
// lock of the command module's resource, or it is given back within lock_timeout.
bool SystemFree(Link &l, int32_t flags, uint32_t lock_timeout);
// The VXI-11 error code of a VISA status.
int32_t ErrorOf(ViStatus st);

}  // namespace station
