// The driver's one state structure and its table of sessions.
#include "platform/vxm/state.h"

#include <cstdio>
#include <cstring>
#include "platform/models/models.h"
#include "platform/visa/visa.h"

namespace vxm {
namespace {

Driver driver;

}  // namespace

ViStatus OpenResourceManager(ViSession *rm) {
  if (driver.resourceManager == VI_NULL) {
    ViSession opened = VI_NULL;
    ViStatus st = viOpenDefaultRM(&opened);
    if (st < 0) return st;
    driver.resourceManager = opened;
  }
  *rm = driver.resourceManager;
  return VI_SUCCESS;
}

Session *ClaimSession(ViSession vi) {
  Session *slot = nullptr;
  for (Session &s : driver.sessions) {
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
  slot->model = &models::UNIDENTIFIED;
  return slot;
}

Session *FindOpenSession(ViSession vi) {
  if (vi == VI_NULL) return nullptr;
  for (Session &s : driver.sessions)
    if (s.vi == vi && s.open) return &s;
  return nullptr;
}

const Session *FindAnySession(ViSession vi) {
  if (vi == VI_NULL) return nullptr;
  for (const Session &s : driver.sessions)
    if (s.vi == vi) return &s;
  return nullptr;
}

void ReleaseSession(Session &session) { session.open = false; }

void SetDetail(Session &session, ViStatus status, const char *detail) {
  session.detailStatus = status;
  std::snprintf(session.detail, sizeof session.detail, "%s", detail);
}

}  // namespace vxm
