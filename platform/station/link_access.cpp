// The lock checks of a link's operations.
#include "platform/station/link_access.h"

namespace station {

using namespace vxi11;

bool SystemFree(Link &l, int32_t flags, uint32_t lock_timeout) {
  // A link without a session has no lock to ask about, and the holder itself may pass. Otherwise
  // the lock is taken and given back at once, as a test.
  if (l.vi == VI_NULL || l.locked) return true;
  uint32_t wait = (flags & FLAG_WAITLOCK) != 0 ? lock_timeout : 0;
  if (viLock(l.vi, VI_EXCLUSIVE_LOCK, wait, nullptr, nullptr) < 0) return false;
  viUnlock(l.vi);
  return true;
}

int32_t ErrorOf(ViStatus st) {
  // VISA warnings are positive, so they count as success too.
  if (st >= 0) return ERR_NONE;
  if (st == VI_ERROR_RSRC_LOCKED) return ERR_LOCKED;
  if (st == VI_ERROR_TMO) return ERR_IO_TIMEOUT;
  return ERR_IO;
}

}  // namespace station
