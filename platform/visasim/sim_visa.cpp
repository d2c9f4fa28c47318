// The VISA operations of the simulated station: sessions of the resource manager, find
// lists and instruments, their attributes and message I/O to the simulated multimeters.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/visasim/rsrc_expr.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim.h"
#include "platform/visasim/sim_lock.h"
#include "platform/visasim/sim_scpi.h"
#include "platform/visasim/sim_station.h"
#include "platform/visa/caught.h"
#include "platform/visa/io_attributes.h"
#include "platform/visa/station_path.h"
#include "platform/visa/status_names.h"
#include "platform/visa/visa.h"

namespace {

enum SessionKind { SESSION_CLOSED, SESSION_RM, SESSION_FIND, SESSION_INSTR };

struct Session : IoAttributes {
  SessionKind kind;
  ViSession rm;  // the resource manager that opened it
  // find list
  std::vector<uint32_t> matches;
  size_t next;
  // instrument
  int resource;
};

constexpr ViSession kFirstSession = 0x00010001;  // small numbers are never sessions
constexpr ViUInt32 kDefaultTimeoutMs = 2000;
constexpr ViUInt32 kImplVersion = 0x00100000;
constexpr ViUInt32 kSpecVersion = 0x00500800;
constexpr const char *kManufacturer = "VXM simulated station";

// The simulator's whole state, behind one lock.
struct Simulator {
  std::mutex lock;
  bool loaded = false;           // the station was loaded (or failed to) in this process
  ViStatus load_status = 0;      // what viOpenDefaultRM answers when the load failed
  SimStation station;
  std::unordered_map<std::string_view, int> by_canonical;  // the resource of a canonical name
  std::vector<std::unique_ptr<SimDmm>> devices;  // per resource: its multimeter, made at its first use
  std::vector<int> open_calls;                   // viOpen calls per resource, for its open fault
  std::unordered_map<ViSession, Session> sessions;  // the open ones; a closed one is forgotten
  ViSession next_session = kFirstSession;           // numbers are never reused in a process
  std::condition_variable unlocked;  // a lock was given back, a session closed or an operation ended
  unsigned long generation = 0;      // counts restarts, which end every wait for a lock
};
Simulator sim;

void load_station() {
  const char *path = dmm_station_path();
  if (path == nullptr) {
    sim.station = sim_default_station();
  } else {
    std::string message;
    sim.load_status = sim_load_station(path, &sim.station, &message);
    if (sim.load_status != VI_SUCCESS) {
      std::fprintf(stderr, "%s\n", message.c_str());
      sim.station = SimStation{};
    }
  }
  const std::vector<SimResource> &resources = sim.station.resources;
  sim.by_canonical.clear();
  sim.by_canonical.reserve(resources.size());
  for (size_t i = 0; i < resources.size(); ++i) sim.by_canonical.emplace(resources[i].canonical, (int)i);
  sim.devices.clear();
  sim.devices.resize(resources.size());
  sim.open_calls.assign(resources.size(), 0);
  sim_lock_reset(resources.size());
  sim.loaded = true;
}

// The session vi, if open and of that kind (SESSION_CLOSED: of any kind).
Session *find_session(ViObject vi, SessionKind kind) {
  auto it = sim.sessions.find(vi);
  if (it == sim.sessions.end() || (kind != SESSION_CLOSED && it->second.kind != kind)) return nullptr;
  return &it->second;
}

// A new session's number, or VI_NULL when the numbers of the process are used up.
ViSession new_session(Session s) {
  if (sim.next_session == 0) return VI_NULL;
  sim.sessions.emplace(sim.next_session, std::move(s));
  return sim.next_session++;
}

void copy_text(ViChar *dst, const std::string &src) {
  if (dst == nullptr) return;
  std::snprintf(dst, VI_FIND_BUFLEN, "%s", src.c_str());
}

template <typename T>
ViStatus put(void *value, T v) {
  std::memcpy(value, &v, sizeof v);
  return VI_SUCCESS;
}

// Attributes every session has.
bool common_attribute(ViAttr attr, void *value, ViStatus *st) {
  switch (attr) {
    case VI_ATTR_RSRC_IMPL_VERSION: *st = put<ViUInt32>(value, kImplVersion); return true;
    case VI_ATTR_RSRC_SPEC_VERSION: *st = put<ViUInt32>(value, kSpecVersion); return true;
    case VI_ATTR_RSRC_MANF_ID: *st = put<ViUInt16>(value, 0x3FFF); return true;
    case VI_ATTR_RSRC_MANF_NAME: copy_text((ViChar *)value, kManufacturer); *st = VI_SUCCESS; return true;
    default: return false;
  }
}

// The canonical form of a station entry's descriptor, which the station checked on loading.
RsrcName name_of(const SimResource &r) {
  RsrcName n{};
  rsrc_name_parse(r.descriptor.c_str(), &n);
  return n;
}

// VI_ATTR_INTF_INST_NAME: the board the resource hangs on, e.g. "VXI0 (simulated)".
std::string interface_name(const SimResource &r) {
  const std::string &e = name_of(r).expanded;
  return e.substr(0, e.find("::")) + " (simulated)";
}

ViStatus instrument_attribute(Session *s, ViAttr attr, void *value) {
  const SimResource &r = sim.station.resources[s->resource];
  for (const SimAttrFault &f : r.attr_faults)
    if (f.attr == attr && f.status < 0) return f.status;
  ViStatus st = VI_ERROR_NSUP_ATTR;
  switch (attr) {
    case VI_ATTR_SLOT: st = put<ViInt16>(value, (ViInt16)r.slot); break;
    case VI_ATTR_MAINFRAME_LA: st = put<ViInt16>(value, (ViInt16)r.mainframe_la); break;
    case VI_ATTR_VXI_LA: st = put<ViInt16>(value, (ViInt16)r.la); break;
    case VI_ATTR_MODEL_CODE: st = put<ViUInt16>(value, r.model_code); break;
    case VI_ATTR_MANF_ID: st = put<ViUInt16>(value, r.manf_id); break;
    case VI_ATTR_INTF_TYPE: st = put<ViUInt16>(value, r.intf_type); break;
    case VI_ATTR_INTF_NUM: st = put<ViUInt16>(value, r.intf_num); break;
    case VI_ATTR_RSRC_NAME: copy_text((ViChar *)value, name_of(r).expanded); st = VI_SUCCESS; break;
    case VI_ATTR_RSRC_CLASS: copy_text((ViChar *)value, name_of(r).rsrc_class); st = VI_SUCCESS; break;
    case VI_ATTR_RSRC_LOCK_STATE: st = put<ViAccessMode>(value, sim_lock_state(s->resource)); break;
    case VI_ATTR_INTF_INST_NAME: copy_text((ViChar *)value, interface_name(r)); st = VI_SUCCESS; break;
    default:
      if (io_attribute_get(*s, attr, value)) st = VI_SUCCESS;
      else if (!common_attribute(attr, value, &st)) return VI_ERROR_NSUP_ATTR;
  }
  for (const SimAttrFault &f : r.attr_faults)
    if (f.attr == attr) return f.status;  // a warning: the value is there
  return st;
}

// Forgets a session (a manager with what it opened) and gives back its locks; needs no
// memory, so closing never fails.
void close_session(ViSession vi) {
  const auto forget = [](std::unordered_map<ViSession, Session>::iterator it) {
    if (it->second.kind == SESSION_INSTR) sim_lock_drop(it->second.resource, it->first);
    return sim.sessions.erase(it);
  };
  auto self = sim.sessions.find(vi);
  if (self->second.kind == SESSION_RM)
    for (auto it = sim.sessions.begin(); it != sim.sessions.end();)
      it = it->first != vi && it->second.rm == vi ? forget(it) : std::next(it);
  forget(self);  // erasing the others left it in place
  sim.unlocked.notify_all();
}

// The multimeter of a resource, powered on at its first use.
SimDmm *device(int resource) {
  std::unique_ptr<SimDmm> &d = sim.devices[resource];
  if (!d) {
    d = std::make_unique<SimDmm>();
    sim_dmm_power_on(d.get(), &sim.station.resources[resource].dmm, resource + 1);
  }
  return d.get();
}

// The multimeter behind an instrument session, or the status that says why there is none.
ViStatus device_of(ViSession vi, Session **s, SimDmm **d) {
  *s = find_session(vi, SESSION_CLOSED);
  if (*s == nullptr) return VI_ERROR_INV_OBJECT;
  if ((*s)->kind != SESSION_INSTR || !sim.station.resources[(*s)->resource].is_dmm) return VI_ERROR_NSUP_OPER;
  if (!sim_lock_allows((*s)->resource, vi)) return VI_ERROR_RSRC_LOCKED;
  *d = device((*s)->resource);
  return VI_SUCCESS;
}

// The preamble of the operations on a session's multimeter: the simulator's lock, the
// session, its device and the resource's locks; then op(g, s, d) with the lock held in g.
template <typename Op>
ViStatus on_device(ViSession vi, Op op) {
  return caught::Guarded([&]() -> ViStatus {
    std::unique_lock<std::mutex> g(sim.lock);
    Session *s;
    SimDmm *d;
    ViStatus st = device_of(vi, &s, &d);
    if (st != VI_SUCCESS) return st;
    return op(g, s, d);
  });
}

// Lets go of the simulator's lock for an operation of vi on its resource that takes time:
// while it lasts, no other session is granted a lock on the resource. False when the
// session closed or the simulator restarted meanwhile.
bool wait_operating(std::unique_lock<std::mutex> &g, ViSession vi, int resource, std::chrono::duration<double> wait) {
  const unsigned long generation = sim.generation;
  sim_lock_operation(resource, vi, true);
  g.unlock();
  std::this_thread::sleep_for(wait);
  g.lock();
  if (sim.generation != generation) return false;
  sim_lock_operation(resource, vi, false);
  sim.unlocked.notify_all();
  return find_session(vi, SESSION_INSTR) != nullptr;
}

enum LockWait { LOCK_GRANTABLE, LOCK_TIMED_OUT, LOCK_WAITER_GONE };

// Waits, with the simulator's lock held in g, until session vi (VI_NULL: one about to be
// opened) may take the lock, for at most timeout_ms. The wait ends early when waiter (the
// session, or the manager that opens it) closes or the simulator restarts.
LockWait wait_for_lock(std::unique_lock<std::mutex> &g, ViSession waiter, int resource, ViSession vi,
                       ViAccessMode type, const std::string &key, ViUInt32 timeout_ms) {
  unsigned long generation = sim.generation;
  auto gone = [&] { return sim.generation != generation || find_session(waiter, SESSION_CLOSED) == nullptr; };
  auto ready = [&] { return gone() || sim_lock_grantable(resource, vi, type, key.c_str()); };
  if (timeout_ms == VI_TMO_INFINITE)
    sim.unlocked.wait(g, ready);
  else if (!sim.unlocked.wait_for(g, std::chrono::milliseconds(timeout_ms), ready))
    return LOCK_TIMED_OUT;
  return gone() ? LOCK_WAITER_GONE : LOCK_GRANTABLE;
}

}  // namespace

void sim_restart() {
  std::lock_guard<std::mutex> g(sim.lock);
  sim.sessions.clear();
  ++sim.generation;
  sim_lock_reset(0);
  sim.unlocked.notify_all();
  sim.loaded = false;
  sim.load_status = VI_SUCCESS;
  sim.by_canonical.clear();
  sim.station = SimStation{};
  sim.devices.clear();
  sim.open_calls.clear();
}

size_t sim_live_sessions() {
  std::lock_guard<std::mutex> g(sim.lock);
  return sim.sessions.size();
}

size_t sim_find_list_capacity() {
  std::lock_guard<std::mutex> g(sim.lock);
  size_t n = 0;
  for (const auto &[number, s] : sim.sessions) n += s.matches.capacity();
  return n;
}

size_t sim_live_devices() {
  std::lock_guard<std::mutex> g(sim.lock);
  size_t n = 0;
  for (const auto &d : sim.devices) n += d != nullptr;
  return n;
}

VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  if (rm == nullptr) return VI_ERROR_INV_PARAMETER;
  *rm = VI_NULL;
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    if (!sim.loaded) load_station();
    if (sim.load_status != VI_SUCCESS) return sim.load_status;
    Session s{};
    s.kind = SESSION_RM;
    *rm = new_session(s);
    return *rm == VI_NULL ? VI_ERROR_ALLOC : VI_SUCCESS;
  });
}

VISA_API ViStatus viFindRsrc(ViSession rm, ViConstString expr, ViFindList *list, ViUInt32 *count,
                             ViChar desc[]) {
  if (list) *list = VI_NULL;
  if (count) *count = 0;
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    if (find_session(rm, SESSION_RM) == nullptr) return VI_ERROR_INV_OBJECT;
    RsrcExpr e;
    if (!rsrc_expr_compile(expr, &e)) return VI_ERROR_INV_EXPR;
    Session s{};
    s.kind = SESSION_FIND;
    s.rm = rm;
    for (size_t i = 0; i < sim.station.resources.size(); ++i)
      if (rsrc_expr_match(e, sim.station.resources[i].descriptor.c_str())) s.matches.push_back((uint32_t)i);
    if (s.matches.empty()) return VI_ERROR_RSRC_NFOUND;
    s.matches.shrink_to_fit();
    s.next = 1;
    const uint32_t first = s.matches[0];
    const ViUInt32 matched = (ViUInt32)s.matches.size();
    if (list) {  // without a place for it, no list that nobody could close
      *list = new_session(std::move(s));
      if (*list == VI_NULL) return VI_ERROR_ALLOC;
    }
    copy_text(desc, sim.station.resources[first].descriptor);
    if (count) *count = matched;
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viFindNext(ViFindList list, ViChar desc[]) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    Session *s = find_session(list, SESSION_FIND);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (sim.station.find_next_fault != 0) return sim.station.find_next_fault;
    if (s->next >= s->matches.size()) return VI_ERROR_RSRC_NFOUND;
    const SimResource &r = sim.station.resources[s->matches[s->next++]];
    if (r.find_next_fault != 0) return r.find_next_fault;
    copy_text(desc, r.descriptor);
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16 *intfType, ViUInt16 *intfNum,
                                ViChar rsrcClass[], ViChar expandedName[], ViChar aliasIfExists[]) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    if (find_session(rm, SESSION_RM) == nullptr) return VI_ERROR_INV_OBJECT;
    return rsrc_name_report(name, intfType, intfNum, rsrcClass, expandedName, aliasIfExists);
  });
}

VISA_API ViStatus viParseRsrc(ViSession rm, ViConstRsrc name, ViUInt16 *intfType, ViUInt16 *intfNum) {
  return viParseRsrcEx(rm, name, intfType, intfNum, nullptr, nullptr, nullptr);
}

VISA_API ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
  if (vi == nullptr) return VI_ERROR_INV_PARAMETER;
  *vi = VI_NULL;
  return caught::Guarded([&]() -> ViStatus {
    std::unique_lock<std::mutex> g(sim.lock);
    if (find_session(rm, SESSION_RM) == nullptr) return VI_ERROR_INV_OBJECT;
    if ((mode & ~(VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK | VI_LOAD_CONFIG)) != 0 ||
        (mode & (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK)) == (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK))
      return VI_ERROR_INV_ACC_MODE;
    RsrcName p;
    if (!rsrc_name_parse(name, &p)) return VI_ERROR_INV_RSRC_NAME;
    auto at = sim.by_canonical.find(p.canonical);
    if (at == sim.by_canonical.end()) return VI_ERROR_RSRC_NFOUND;
    const int found = at->second;
    const SimResource &r = sim.station.resources[found];
    int calls = ++sim.open_calls[found];
    ViStatus fault = r.open_fault != 0 && (calls == r.open_from || (r.open_forever && calls > r.open_from))
                         ? r.open_fault
                         : VI_SUCCESS;
    if (fault < 0) return fault;
    ViAccessMode lock = mode & (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK);
    if (lock != VI_NO_LOCK) {
      LockWait w = wait_for_lock(g, rm, found, VI_NULL, lock, "", timeout);
      if (w == LOCK_TIMED_OUT) return VI_ERROR_RSRC_LOCKED;
      if (w == LOCK_WAITER_GONE) return VI_ERROR_INV_OBJECT;
    }
    Session s{};
    s.kind = SESSION_INSTR;
    s.rm = rm;
    s.resource = found;
    static_cast<IoAttributes &>(s) = io_attributes_at_open(kDefaultTimeoutMs);
    const ViSession opened = new_session(s);
    if (opened == VI_NULL) return VI_ERROR_ALLOC;
    if (lock != VI_NO_LOCK) sim_lock_take(found, opened, lock, "", nullptr);
    *vi = opened;
    return fault;
  });
}

VISA_API ViStatus viClose(ViObject vi) {
  if (vi == VI_NULL) return VI_WARN_NULL_OBJECT;
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    if (find_session(vi, SESSION_CLOSED) == nullptr) return VI_ERROR_INV_OBJECT;
    close_session(vi);
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viGetAttribute(ViObject vi, ViAttr attr, void *value) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    Session *s = find_session(vi, SESSION_CLOSED);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (value == nullptr) return VI_ERROR_USER_BUF;
    if (s->kind == SESSION_INSTR) return instrument_attribute(s, attr, value);
    ViStatus st;
    if (common_attribute(attr, value, &st)) return st;
    if (attr == VI_ATTR_RSRC_CLASS && s->kind == SESSION_RM) {
      copy_text((ViChar *)value, "");
      return VI_SUCCESS;
    }
    return VI_ERROR_NSUP_ATTR;
  });
}

VISA_API ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    Session *s = find_session(vi, SESSION_CLOSED);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    ViStatus st;
    if (s->kind == SESSION_INSTR && io_attribute_set(*s, attr, value, &st)) return st;
    return attribute_not_set(attr, s->kind == SESSION_INSTR);
  });
}

VISA_API ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32 *retCount) {
  if (retCount) *retCount = 0;
  return on_device(vi, [&](std::unique_lock<std::mutex> &, Session *, SimDmm *d) -> ViStatus {
    if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
    sim_dmm_execute(d, std::string_view((const char *)buf, count));
    if (retCount) *retCount = count;
    return VI_SUCCESS;
  });
}

// A reading that takes time completes even if another session asks for a lock meanwhile:
// that lock is granted after it.
VISA_API ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32 *retCount) {
  if (retCount) *retCount = 0;
  return on_device(vi, [&](std::unique_lock<std::mutex> &g, Session *s, SimDmm *d) -> ViStatus {
    if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
    const int resource = s->resource;
    if (d->output_pos >= d->output_len) {
      // Nothing to answer: at once, unless the instrument stalled, which takes the timeout.
      if (d->stall && s->timeout_ms != VI_TMO_INFINITE)
        wait_operating(g, vi, resource, std::chrono::milliseconds(s->timeout_ms));
      return VI_ERROR_TMO;
    }
    if (d->output_delay > 0) {
      double delay = d->output_delay;
      if (s->timeout_ms != VI_TMO_INFINITE && delay * 1000.0 > s->timeout_ms) {
        sim_dmm_clear(d);
        return VI_ERROR_TMO;  // simulated time: the reading would come too late
      }
      d->output_delay = 0;
      if (!wait_operating(g, vi, resource, std::chrono::duration<double>(delay))) return VI_ERROR_INV_OBJECT;
      s = find_session(vi, SESSION_INSTR);
      d = device(resource);
      if (d->output_pos >= d->output_len) return VI_ERROR_TMO;
    }
    size_t avail = d->output_len - d->output_pos;
    size_t n = 0;
    ViStatus st = VI_SUCCESS_MAX_CNT;
    while (n < count && n < avail) {
      ViUInt8 c = (ViUInt8)d->output[d->output_pos + n++];
      if (s->termchar_en && c == s->termchar) {
        st = VI_SUCCESS_TERM_CHAR;
        break;
      }
    }
    if (st == VI_SUCCESS_MAX_CNT && n == avail) st = VI_SUCCESS;  // the last byte carries END
    std::memcpy(buf, d->output + d->output_pos, n);
    d->output_pos += n;
    if (d->output_pos >= d->output_len) d->output_pos = d->output_len = 0;
    if (retCount) *retCount = (ViUInt32)n;
    return st;
  });
}

VISA_API ViStatus viClear(ViSession vi) {
  return on_device(vi, [](std::unique_lock<std::mutex> &, Session *, SimDmm *d) -> ViStatus {
    sim_dmm_clear(d);
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
  return caught::Guarded([&] { return visa_status_describe(status, desc); });
}

// The simulated station raises no events, so there is never one to disable or discard.
VISA_API ViStatus viDisableEvent(ViSession vi, ViEventType, ViEventMech) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    return find_session(vi, SESSION_CLOSED) ? VI_SUCCESS_EVENT_DIS : VI_ERROR_INV_OBJECT;
  });
}

VISA_API ViStatus viDiscardEvents(ViSession vi, ViEventType, ViEventMech) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    return find_session(vi, SESSION_CLOSED) ? VI_SUCCESS_QUEUE_EMPTY : VI_ERROR_INV_OBJECT;
  });
}

// ---- Locks and the small operations of a message-based instrument.

VISA_API ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                         ViChar accessKey[]) {
  return caught::Guarded([&]() -> ViStatus {
    std::unique_lock<std::mutex> g(sim.lock);
    Session *s = find_session(vi, SESSION_CLOSED);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (s->kind != SESSION_INSTR) return VI_ERROR_NSUP_OPER;
    if (lockType != VI_EXCLUSIVE_LOCK && lockType != VI_SHARED_LOCK) return VI_ERROR_INV_LOCK_TYPE;
    const char *requested = lockType == VI_SHARED_LOCK ? requestedKey : nullptr;
    if (!sim_lock_key_valid(requested)) return VI_ERROR_INV_ACCESS_KEY;
    std::string key = requested ? requested : "";
    int resource = s->resource;
    LockWait w = wait_for_lock(g, vi, resource, vi, lockType, key, timeout);
    if (w == LOCK_TIMED_OUT) return VI_ERROR_TMO;
    if (w == LOCK_WAITER_GONE) return VI_ERROR_INV_OBJECT;
    return sim_lock_take(resource, vi, lockType, key.c_str(), lockType == VI_SHARED_LOCK ? accessKey : nullptr);
  });
}

VISA_API ViStatus viUnlock(ViSession vi) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(sim.lock);
    Session *s = find_session(vi, SESSION_CLOSED);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (s->kind != SESSION_INSTR) return VI_ERROR_SESN_NLOCKED;
    ViStatus st = sim_lock_release(s->resource, vi);
    sim.unlocked.notify_all();
    return st;
  });
}

VISA_API ViStatus viReadSTB(ViSession vi, ViUInt16 *status) {
  return on_device(vi, [&](std::unique_lock<std::mutex> &, Session *, SimDmm *d) -> ViStatus {
    if (status == nullptr) return VI_ERROR_USER_BUF;
    *status = sim_dmm_status_byte(d);
    return VI_SUCCESS;
  });
}

// The multimeter measures on READ?, so it waits for no trigger: one is accepted and
// changes nothing. A raw socket has no trigger line or message.
VISA_API ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol) {
  return on_device(vi, [&](std::unique_lock<std::mutex> &, Session *s, SimDmm *) -> ViStatus {
    RsrcName n = name_of(sim.station.resources[s->resource]);
    if (n.rsrc_class != "INSTR") return VI_ERROR_NSUP_OPER;
    bool vxi = n.intf_type == VI_INTF_VXI || n.intf_type == VI_INTF_GPIB_VXI;
    bool vxi_line = protocol == VI_TRIG_PROT_ON || protocol == VI_TRIG_PROT_OFF || protocol == VI_TRIG_PROT_SYNC;
    if (protocol != VI_TRIG_PROT_DEFAULT && !(vxi && vxi_line)) return VI_ERROR_INV_PROT;
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viFlush(ViSession vi, ViUInt16 mask) {
  return on_device(vi, [&](std::unique_lock<std::mutex> &, Session *, SimDmm *) { return flush_mask_status(mask); });
}
