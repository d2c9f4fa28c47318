// The driver's state: everything it keeps between calls, in one structure, and the
// operations on its table of sessions.
#pragma once
#include "platform/vxm/vxm.h"

namespace models {
struct Model;
}

namespace vxm {

// One session a client opened with vxm_init.
struct Session {
  ViSession vi;                // VISA session number; 0 marks a free slot
  bool open;                   // false once closed: the slot still explains its last status
  char firmware[64];           // firmware field of the identity, empty until asked
  const models::Model *model;  // the identified model; models::UNIDENTIFIED until asked
  ViStatus detailStatus;       // the status that detail explains
  char detail[160];            // the instrument's error text or answer behind detailStatus
};

// The panel holds one session at a time; the table leaves room for a few more clients and
// for closed sessions whose failure is still explained.
constexpr int MAX_SESSIONS = 32;

struct Driver {
  ViSession resourceManager;       // the driver's own VISA resource manager: opened on first
                                   // use, kept for the process; VI_NULL until then
  Session sessions[MAX_SESSIONS];  // keyed by the VISA session number
};

// The driver's resource manager, opened on the first call.
ViStatus OpenResourceManager(ViSession *rm);

// A slot for a session VISA has just opened, or nullptr when every slot holds an open one.
Session *ClaimSession(ViSession vi);
// The open session of that number, or nullptr.
Session *FindOpenSession(ViSession vi);
// The session of that number, open or closed, or nullptr.
const Session *FindAnySession(ViSession vi);
// Marks the session closed; its texts stay for vxm_error_message.
void ReleaseSession(Session &session);

// Records why a status was returned, for vxm_error_message.
void SetDetail(Session &session, ViStatus status, const char *detail);

}  // namespace vxm
