// DEVICE_CORE: links to the station's instruments and the command module's System instrument.
// An instrument link is a VISA session on the simulator; its locks are the simulator's.
#include "platform/station/core_calls.h"

#include <algorithm>
#include "platform/station/device_read.h"
#include "platform/station/link_access.h"
#include "platform/station/replies.h"
#include "platform/vxi11/core.h"

namespace station {
namespace {

using namespace vxi11;

// Room above this is given back when a message is done.
constexpr size_t KEPT_MESSAGE_ROOM = 64 * 1024;

// Looks only among this connection's own links, so an id created on another connection is unknown
// here. The pointer stays good until the link's map entry is erased.
Link *Find(CoreSession &s, int32_t lid) {
  auto at = s.links.find(lid);
  return at == s.links.end() ? nullptr : at->second.get();
}

// Forgets the message a link's device_write pieces were making, and its room.
void DropMessage(Link &l) {
  // The count goes back first, while size() still tells how many bytes this link's pieces
  // reserved; after the clear it would give back zero and the shared bound would fill up.
  ReleaseMessageBytes(l.message.size());
  if (l.message.capacity() > KEPT_MESSAGE_ROOM)
    std::string().swap(l.message);
  else
    l.message.clear();
}

// Undoes what CreateLink and DeviceWrite took: the reserved message bytes, the registry entry, the
// VISA session with any lock it holds, and the place in the link count. The map entry stays, so
// the caller must erase it afterwards.
void CloseLink(std::unique_ptr<Link> &l) {
  DropMessage(*l);
  UnregisterLink(l->lid);
  if (l->vi != VI_NULL) viClose(l->vi);
  ReleaseLink();
}

CreateLinkResp CreateLink(CoreSession &s, const CreateLinkParms &p) {
  CreateLinkResp r;
  r.abort_port = abort_port;
  r.max_recv_size = DATA_CAP;
  // The connection's own bound is tested first, so ReserveLink counts nothing when that already
  // refuses. Past this check a place is taken, and each failing return has to call ReleaseLink.
  if ((int)s.links.size() >= LINKS_PER_CONNECTION || !ReserveLink()) {
    r.error = ERR_OUT_OF_RESOURCES;
    return r;
  }
  auto l = std::make_unique<Link>();
  l->target = ResolveDevice(p.device);
  int resource = l->target.resource;
  // For the System instrument the resource is -1 when nothing sits at LA 0; then no open is tried
  // and vi stays VI_NULL. Not being opened is an error only for TARGET_RESOURCE; a System link is
  // created all the same.
  bool opened = resource >= 0 &&
                viOpen(resource_manager, resources[resource].descriptor.c_str(), VI_NO_LOCK, 0, &l->vi) >= 0;
  if (l->target.kind == TARGET_NONE || (l->target.kind == TARGET_RESOURCE && !opened)) {
    ReleaseLink();
    r.error = ERR_NOT_ACCESSIBLE;
    return r;
  }
  if (p.lock_device && l->vi != VI_NULL) {
    if (viLock(l->vi, VI_EXCLUSIVE_LOCK, p.lock_timeout, nullptr, nullptr) < 0) {
      // The link has no id and no registry entry yet, so closing the session and giving back the
      // place is the whole cleanup.
      viClose(l->vi);
      ReleaseLink();
      r.error = ERR_LOCKED;
      return r;
    }
    l->locked = true;
  }
  l->lid = NewLinkId();
  RegisterLink(l->lid, s.connection);
  r.lid = l->lid;
  s.links[l->lid] = std::move(l);
  return r;
}

// Gathers pieces in l.message until one ends the message, then executes the whole and drops it.
// With "*ID" sent without END and "N?" sent with it, the first call only reports size 3 and the
// second executes "*IDN?".
WriteResp DeviceWrite(Link &l, const WriteParms &p) {
  WriteResp r;
  // The cap holds for the joined message, not for one piece. Going over it also throws away the
  // pieces gathered so far.
  if (l.message.size() + p.data.size() > DATA_CAP) {
    DropMessage(l);
    r.error = ERR_PARAMETER;
    return r;
  }
  // Messages still being made hold memory of all links together: within a bound.
  if (!ReserveMessageBytes(p.data.size())) {
    // The refused piece is not in l.message yet, so this gives back just what the earlier pieces
    // reserved.
    DropMessage(l);
    r.error = ERR_OUT_OF_RESOURCES;
    return r;
  }
  l.message.append(p.data);
  r.size = (uint32_t)p.data.size();
  // A message ends with the END flag, or with a line feed as IEEE 488.2 allows.
  if ((p.flags & FLAG_END) == 0 && (l.message.empty() || l.message.back() != '\n')) return r;
  // A finished message cancels the rest of an earlier answer; otherwise the next read would hand
  // out those old bytes first.
  l.unread.clear();
  if (l.target.kind == TARGET_SYSTEM) {
    if (!SystemFree(l, p.flags, p.lock_timeout))
      r.error = ERR_LOCKED;
    else
      SystemExecute(l.system, l.message);
  } else {
    ViUInt32 written = 0;
    r.error = ErrorOf(WithLockWait(l, p.flags, p.lock_timeout, [&] {
      return viWrite(l.vi, (ViConstBuf)l.message.data(), (ViUInt32)l.message.size(), &written);
    }));
  }
  // A failed message reports no bytes taken and is dropped all the same: after a lock error the
  // client has to send all its pieces again.
  if (r.error != ERR_NONE) r.size = 0;
  DropMessage(l);
  return r;
}

ReadStbResp ReadStb(Link &l, const GenericParms &p) {
  ReadStbResp r;
  if (l.target.kind == TARGET_SYSTEM) {
    if (!SystemFree(l, p.flags, p.lock_timeout))
      r.error = ERR_LOCKED;
    else
      r.stb = (uint8_t)SystemStatusByte(l.system);
    return r;
  }
  ViUInt16 stb = 0;
  r.error = ErrorOf(WithLockWait(l, p.flags, p.lock_timeout, [&] { return viReadSTB(l.vi, &stb); }));
  r.stb = (uint8_t)stb;
  return r;
}

// device_trigger and device_clear.
ErrorResp Generic(Link &l, const GenericParms &p, uint32_t proc) {
  ErrorResp r;
  if (l.target.kind == TARGET_SYSTEM) {
    // A trigger does nothing to the System instrument beyond this lock check, and succeeds when
    // the check does.
    if (!SystemFree(l, p.flags, p.lock_timeout)) r.error = ERR_LOCKED;
    if (proc == DEVICE_CLEAR && r.error == ERR_NONE) SystemClear(l.system);
  } else if (proc == DEVICE_TRIGGER) {
    r.error = ErrorOf(WithLockWait(l, p.flags, p.lock_timeout, [&] { return viAssertTrigger(l.vi, VI_TRIG_PROT_DEFAULT); }));
  } else {
    r.error = ErrorOf(WithLockWait(l, p.flags, p.lock_timeout, [&] { return viClear(l.vi); }));
  }
  // Only a clear that worked discards the half-made message and the unread answer; after a lock
  // error both are still there.
  if (proc == DEVICE_CLEAR && r.error == ERR_NONE) {
    DropMessage(l);
    l.unread.clear();
  }
  return r;
}

// A link that already holds the lock succeeds without a second viLock: VISA counts nested locks,
// and the single viUnlock in Unlock would then not free the device.
ErrorResp Lock(Link &l, const LockParms &p) {
  ErrorResp r;
  if (l.vi == VI_NULL) {
    r.error = ERR_NOT_SUPPORTED;
  } else if (!l.locked) {
    uint32_t wait = (p.flags & FLAG_WAITLOCK) != 0 ? p.lock_timeout : 0;
    if (viLock(l.vi, VI_EXCLUSIVE_LOCK, wait, nullptr, nullptr) < 0)
      r.error = ERR_LOCKED;
    else
      l.locked = true;
  }
  return r;
}

ErrorResp Unlock(Link &l) {
  ErrorResp r;
  if (!l.locked) {
    r.error = ERR_NOT_LOCKED;
  } else {
    viUnlock(l.vi);
    l.locked = false;
  }
  return r;
}

template <typename Params, typename Handle>
bool WithParams(Connection &c, const Call &call, Decoder &d, Handle handle) {
  Params p;
  // The arguments are decoded before handle runs, so a malformed call touches no link and gets an
  // RPC error instead of a result.
  if (!Get(d, &p)) return SendError(c, call.xid, AcceptStat::GARBAGE_ARGS);
  return handle(p);
}

// The calls on an existing link (its id first in their arguments), whose results are of
// type Results: an unknown link gets them with the error "invalid link identifier".
template <typename Params, typename Results, typename Handle>
bool OnLink(CoreSession &s, const Call &call, Decoder &d, Handle handle) {
  return WithParams<Params>(*s.connection, call, d, [&](const Params &p) {
    Link *l = Find(s, p.lid);
    if (l == nullptr) {
      Results invalid;
      invalid.error = ERR_INVALID_LINK;
      return SendResults(*s.connection, call.xid, invalid);
    }
    return handle(*l, p);
  });
}

}  // namespace

// The returned bool tells whether the reply went out, not whether the call succeeded: a refused
// call whose error was delivered keeps the connection open.
bool HandleCoreCall(CoreSession &s, const Call &call, Decoder &d) {
  Connection &c = *s.connection;
  const uint32_t xid = call.xid;
  switch (call.proc) {
    case PROC_NULL: {
      Reply r;
      r.xid = xid;
      return SendReply(c, r);
    }
    case CREATE_LINK:
      return WithParams<CreateLinkParms>(c, call, d, [&](const CreateLinkParms &p) {
        return SendResults(c, xid, CreateLink(s, p));
      });
    case DEVICE_WRITE:
      return OnLink<WriteParms, WriteResp>(s, call, d, [&](Link &l, const WriteParms &p) {
        return SendResults(c, xid, DeviceWrite(l, p));
      });
    case DEVICE_READ:
      // DeviceRead sends its own reply, because device_abort may already have answered this xid
      // and a second reply must not follow.
      return OnLink<ReadParms, ReadResp>(s, call, d, [&](Link &l, const ReadParms &p) { return DeviceRead(s, l, p, xid); });
    case DEVICE_READSTB:
      return OnLink<GenericParms, ReadStbResp>(s, call, d, [&](Link &l, const GenericParms &p) {
        return SendResults(c, xid, ReadStb(l, p));
      });
    case DEVICE_TRIGGER:
    case DEVICE_CLEAR:
      return OnLink<GenericParms, ErrorResp>(s, call, d, [&](Link &l, const GenericParms &p) {
        return SendResults(c, xid, Generic(l, p, call.proc));
      });
    case DEVICE_REMOTE:
    case DEVICE_LOCAL:
      // A gateway's remote and local states change nothing of the simulated devices.
      return OnLink<GenericParms, ErrorResp>(s, call, d, [&](Link &, const GenericParms &) {
        return SendResults(c, xid, ErrorResp{ERR_NONE});
      });
    case DEVICE_LOCK:
      return OnLink<LockParms, ErrorResp>(s, call, d, [&](Link &l, const LockParms &p) { return SendResults(c, xid, Lock(l, p)); });
    case DEVICE_UNLOCK: {
      // The argument is a bare link id with no parameter struct for WithParams, so the decoder's
      // failed flag is tested here before the id is used.
      int32_t lid = GetI32(d);
      if (d.failed) return SendError(c, xid, AcceptStat::GARBAGE_ARGS);
      Link *l = Find(s, lid);
      return SendResults(c, xid, l == nullptr ? ErrorResp{ERR_INVALID_LINK} : Unlock(*l));
    }
    case DEVICE_ENABLE_SRQ:
      // There is no interrupt channel to send a service request on.
      return OnLink<EnableSrqParms, ErrorResp>(s, call, d, [&](Link &, const EnableSrqParms &) {
        return SendResults(c, xid, ErrorResp{ERR_NO_CHANNEL});
      });
    case DEVICE_DOCMD:
      return OnLink<DocmdParms, DocmdResp>(s, call, d, [&](Link &, const DocmdParms &) {
        return SendResults(c, xid, DocmdResp{ERR_NOT_SUPPORTED, {}});
      });
    case DESTROY_LINK: {
      int32_t lid = GetI32(d);
      if (d.failed) return SendError(c, xid, AcceptStat::GARBAGE_ARGS);
      auto at = s.links.find(lid);
      if (at == s.links.end()) return SendResults(c, xid, ErrorResp{ERR_INVALID_LINK});
      // CloseLink dereferences the link, so it has to run before erase destroys it.
      CloseLink(at->second);
      s.links.erase(at);
      return SendResults(c, xid, ErrorResp{ERR_NONE});
    }
    case CREATE_INTR_CHAN:
      // Service requests are not served: the station's devices never raise one.
      return WithParams<RemoteFunc>(c, call, d, [&](const RemoteFunc &) {
        return SendResults(c, xid, ErrorResp{ERR_NOT_SUPPORTED});
      });
    case DESTROY_INTR_CHAN: return SendResults(c, xid, ErrorResp{ERR_NO_CHANNEL});
    default: return SendError(c, xid, AcceptStat::PROC_UNAVAIL);
  }
}

void DestroyAllLinks(CoreSession &s) {
  // Clearing the map alone would free the Link objects but leave their VISA sessions, counts and
  // registry entries behind.
  for (auto &entry : s.links) CloseLink(entry.second);
  s.links.clear();
}

}  // namespace station
