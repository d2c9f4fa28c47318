// Per-session state of the driver: a fixed table keyed by the VISA session number.
#pragma once
#include "platform/vxm/vxm.h"

namespace vxm {

struct Model;

struct Session {
  ViSession vi;            // VISA session number; 0 marks a free slot
  bool open;               // false once closed: the slot still explains its last status
  char firmware[64];       // firmware field of the identity, empty until asked
  const Model *model;      // the identified model; nullptr until asked
  ViStatus detailStatus;   // the status that detail explains
  char detail[160];        // the instrument's error text or answer behind detailStatus
};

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
