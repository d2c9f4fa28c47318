// The attributes of message I/O that an instrument session of each VISA library of ours
// holds, how viGetAttribute and viSetAttribute treat them and the read-only ones, and the
// masks viFlush takes.
#pragma once
#include <cstring>

#include "platform/visa/visa.h"

struct IoAttributes {
  ViUInt32 timeout_ms;
  ViUInt8 termchar;
  ViBoolean termchar_en, send_end_en;
};

// A session's I/O attributes when it is opened.
inline IoAttributes io_attributes_at_open(ViUInt32 timeout_ms) { return IoAttributes{timeout_ms, '\n', VI_FALSE, VI_TRUE}; }

// Copies attr's value into value when attr is one of a's; false when it is not.
inline bool io_attribute_get(const IoAttributes &a, ViAttr attr, void *value) {
  switch (attr) {
    case VI_ATTR_TMO_VALUE: std::memcpy(value, &a.timeout_ms, sizeof a.timeout_ms); return true;
    case VI_ATTR_TERMCHAR: std::memcpy(value, &a.termchar, sizeof a.termchar); return true;
    case VI_ATTR_TERMCHAR_EN: std::memcpy(value, &a.termchar_en, sizeof a.termchar_en); return true;
    case VI_ATTR_SEND_END_EN: std::memcpy(value, &a.send_end_en, sizeof a.send_end_en); return true;
    default: return false;
  }
}

// Sets attr to value when attr is one of a's, with the status in *st; false when it is not.
inline bool io_attribute_set(IoAttributes &a, ViAttr attr, ViAttrState value, ViStatus *st) {
  *st = VI_SUCCESS;
  switch (attr) {
    case VI_ATTR_TMO_VALUE:
      if (value > 0xFFFFFFFFu) *st = VI_ERROR_NSUP_ATTR_STATE;
      else a.timeout_ms = (ViUInt32)value;
      return true;
    case VI_ATTR_TERMCHAR:
      if (value > 0xFF) *st = VI_ERROR_NSUP_ATTR_STATE;
      else a.termchar = (ViUInt8)value;
      return true;
    case VI_ATTR_TERMCHAR_EN:
    case VI_ATTR_SEND_END_EN:
      if (value > 1) *st = VI_ERROR_NSUP_ATTR_STATE;
      else (attr == VI_ATTR_TERMCHAR_EN ? a.termchar_en : a.send_end_en) = (ViBoolean)value;
      return true;
    default: return false;
  }
}

// What viSetAttribute answers for an attribute it does not set: read-only for one that every
// session, or (instrument) an instrument session, can be read for; else unknown.
inline ViStatus attribute_not_set(ViAttr attr, bool instrument) {
  static const ViAttr common[] = {VI_ATTR_RSRC_IMPL_VERSION, VI_ATTR_RSRC_SPEC_VERSION, VI_ATTR_RSRC_MANF_ID,
                                  VI_ATTR_RSRC_MANF_NAME};
  static const ViAttr own[] = {VI_ATTR_SLOT,      VI_ATTR_MAINFRAME_LA,    VI_ATTR_VXI_LA,        VI_ATTR_MODEL_CODE,
                               VI_ATTR_MANF_ID,   VI_ATTR_INTF_TYPE,       VI_ATTR_INTF_NUM,      VI_ATTR_RSRC_NAME,
                               VI_ATTR_RSRC_CLASS, VI_ATTR_RSRC_LOCK_STATE, VI_ATTR_INTF_INST_NAME};
  for (ViAttr a : common)
    if (a == attr) return VI_ERROR_ATTR_READONLY;
  if (instrument)
    for (ViAttr a : own)
      if (a == attr) return VI_ERROR_ATTR_READONLY;
  return VI_ERROR_NSUP_ATTR;
}

// What viFlush answers for mask, nothing being buffered between a session and its instrument:
// a valid mask has nothing to flush or discard; one that flushes and discards a buffer at once
// is invalid.
inline ViStatus flush_mask_status(ViUInt16 mask) {
  static const ViUInt16 pairs[][2] = {{VI_READ_BUF, VI_READ_BUF_DISCARD},
                                      {VI_WRITE_BUF, VI_WRITE_BUF_DISCARD},
                                      {VI_IO_IN_BUF, VI_IO_IN_BUF_DISCARD},
                                      {VI_IO_OUT_BUF, VI_IO_OUT_BUF_DISCARD}};
  if (mask == 0 || (mask & ~0xFF) != 0) return VI_ERROR_INV_MASK;
  for (const auto &p : pairs)
    if ((mask & p[0]) && (mask & p[1])) return VI_ERROR_INV_MASK;
  return VI_SUCCESS;
}
