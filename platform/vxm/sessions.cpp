// The driver's session table. The panel holds one session at a time; the table leaves
// room for a few more clients and for closed sessions whose failure is still explained.
#include "platform/vxm/sessions.h"

#include <cstdio>
#include <cstring>

namespace vxm {
namespace {

constexpr int MAX_SESSIONS = 32;
Session sessions[MAX_SESSIONS];

}  // namespace

Session *ClaimSession(ViSession vi) {
  Session *slot = nullptr;
  for (Session &s : sessions) {
    // VISA may reuse the number of a session closed behind the driver's back.
    if (s.vi == vi) {
      slot = &s;
      break;
    }
    if (!slot && !s.open) slot = &s;
  }
  if (!slot) return nullptr;
  *slot = Session{};
  slot->vi = vi;
  slot->open = true;
  return slot;
}

Session *FindOpenSession(ViSession vi) {
  if (vi == VI_NULL) return nullptr;
  for (Session &s : sessions)
    if (s.vi == vi && s.open) return &s;
  return nullptr;
}

const Session *FindAnySession(ViSession vi) {
  if (vi == VI_NULL) return nullptr;
  for (const Session &s : sessions)
    if (s.vi == vi) return &s;
  return nullptr;
}

void ReleaseSession(Session &session) { session.open = false; }

void SetDetail(Session &session, ViStatus status, const char *detail) {
  session.detailStatus = status;
  std::snprintf(session.detail, sizeof session.detail, "%s", detail);
}

}  // namespace vxm
