// The VISA operations of the LAN library: the mainframes behind the command modules of
// DMM_VXI11 as GPIB-VXI<i>::<LA>::INSTR resources, and LAN instruments by their TCPIP names.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/visalan/lan.h"
#include "platform/visalan/lan_devices.h"
#include "platform/visalan/lan_link.h"
#include "platform/visalan/lan_modules.h"
#include "platform/visalan/lan_names.h"
#include "platform/visasim/rsrc_expr.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visa/caught.h"
#include "platform/visa/io_attributes.h"
#include "platform/visa/status_names.h"
#include "platform/visa/visa.h"

namespace {

enum SessionKind { SESSION_RM, SESSION_FIND, SESSION_INSTR };

struct Session : IoAttributes {
  SessionKind kind;
  ViSession rm;  // the resource manager that opened it
  // find list
  std::vector<std::string> matches;
  size_t next = 0;
  // instrument
  std::string name;        // the canonical resource name
  bool vxi = false;        // a mainframe's instrument, with the command module's attributes
  LanDevice device{};      // what the command module lists for it
  uint16_t intf_num = 0;
  LanAddress address;      // its VXI-11 device
  // The link, made at the first call that needs it; only with io held.
  std::mutex io;
  LanLink *link = nullptr;
  bool linked_before = false;  // a link was made once: failing to make it again is a lost connection
  int locks = 0;               // viLock calls not yet undone by viUnlock
};

constexpr ViSession kFirstSession = 0x00020001;  // small numbers are never sessions
constexpr ViUInt32 kDefaultTimeoutMs = 2000;
constexpr ViUInt32 kImplVersion = 0x00100000;
constexpr ViUInt32 kSpecVersion = 0x00500800;
constexpr const char *kManufacturer = "VXM LAN gateway library";
// The most command modules a search asks at once, each on a thread of its own.
constexpr size_t kModulesAtOnce = 8;
// The most a viRead asks of the server in one device_read.
constexpr size_t kMaxReadPiece = 1 << 20;


// The library's state. The lock guards the sessions and the device lists; the network is
// never talked to with it held.
struct Lan {
  std::mutex lock;
  bool configured = false;
  ViStatus config_status = VI_SUCCESS;          // what viOpenDefaultRM answers for a bad DMM_VXI11
  std::vector<LanAddress> modules;              // GPIB-VXI<i> is modules[i]
  std::vector<std::optional<std::vector<LanDevice>>> lists;  // each module's devices, once asked
  std::unordered_map<ViSession, std::shared_ptr<Session>> sessions;
  ViSession next_session = kFirstSession;
  std::mutex search;  // one search of the command modules at a time
};
Lan lan;

void configure() {
  lan_trace_open();
  // Unset (a client that loads this library itself): LAN instruments by name only.
  const char *modules = std::getenv("DMM_VXI11");
  std::string message;
  if (modules != nullptr && !lan_parse_modules(modules, &lan.modules, &message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    lan.modules.clear();
    lan.config_status = VI_ERROR_INV_SETUP;
  }
  lan.lists.assign(lan.modules.size(), std::nullopt);
  lan.configured = true;
}

std::shared_ptr<Session> find_session(ViObject vi) {
  auto it = lan.sessions.find(vi);
  return it == lan.sessions.end() ? nullptr : it->second;
}

std::shared_ptr<Session> find_session(ViObject vi, SessionKind kind) {
  std::shared_ptr<Session> s = find_session(vi);
  return s && s->kind == kind ? s : nullptr;
}

ViSession new_session(std::shared_ptr<Session> s) {
  if (lan.next_session == 0) return VI_NULL;
  lan.sessions.emplace(lan.next_session, std::move(s));
  return lan.next_session++;
}

void copy_text(ViChar *dst, const std::string &src) {
  if (dst != nullptr) std::snprintf(dst, VI_FIND_BUFLEN, "%s", src.c_str());
}

template <typename T>
ViStatus put(void *value, T v) {
  std::memcpy(value, &v, sizeof v);
  return VI_SUCCESS;
}

std::string module_title(size_t i) {
  return "GPIB-VXI" + std::to_string(i) + " (" + lan_address_name(lan.modules[i]) + ")";
}

// Asks command module i for its devices and keeps the list; without the library's lock.
ViStatus refresh_list(size_t i) {
  LanAddress module;
  {
    std::lock_guard<std::mutex> g(lan.lock);
    module = lan.modules[i];
  }
  std::vector<LanDevice> devices;
  std::string why;
  ViStatus st = lan_module_devices(module, &devices, &why);
  if (st < 0) {
    lan_note(module_title(i) + " skipped: " + why);
    return st;
  }
  lan_note(module_title(i) + ": " + std::to_string(devices.size()) + " devices");
  std::lock_guard<std::mutex> g(lan.lock);
  lan.lists[i] = std::move(devices);
  return VI_SUCCESS;
}

// Asks every command module for its devices, up to kModulesAtOnce at a time, so that
// unreachable ones cost one timeout between them rather than one each. fresh[i]: module i
// answered.
std::vector<char> refresh_lists(size_t modules) {
  std::vector<char> fresh(modules, 0);
  std::atomic<size_t> next{0};
  auto work = [&]() noexcept {
    for (size_t i; (i = next++) < modules;) fresh[i] = caught::Guarded([&] { return refresh_list(i); }) >= 0;
  };
  std::vector<std::thread> helpers;
  try {
    while (helpers.size() + 1 < std::min(modules, kModulesAtOnce)) helpers.emplace_back(work);
  } catch (...) {
    // No more threads: the ones running, and this one, ask the rest.
  }
  work();
  for (std::thread &t : helpers) t.join();
  return fresh;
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

ViStatus instrument_attribute(Session *s, ViAttr attr, void *value) {
  switch (attr) {
    case VI_ATTR_SLOT:
    case VI_ATTR_MAINFRAME_LA:
    case VI_ATTR_VXI_LA:
    case VI_ATTR_MODEL_CODE:
    case VI_ATTR_MANF_ID:
      if (!s->vxi) return VI_ERROR_NSUP_ATTR;  // a LAN instrument is no VXI device
      break;
    default: break;
  }
  if (io_attribute_get(*s, attr, value)) return VI_SUCCESS;
  ViStatus st = VI_ERROR_NSUP_ATTR;
  switch (attr) {
    case VI_ATTR_SLOT: return put<ViInt16>(value, s->device.slot);
    case VI_ATTR_MAINFRAME_LA: return put<ViInt16>(value, s->device.mainframe_la);
    case VI_ATTR_VXI_LA: return put<ViInt16>(value, (ViInt16)s->device.la);
    case VI_ATTR_MODEL_CODE: return put<ViUInt16>(value, s->device.model_code);
    case VI_ATTR_MANF_ID: return put<ViUInt16>(value, s->device.manf_id);
    case VI_ATTR_INTF_TYPE: return put<ViUInt16>(value, s->vxi ? VI_INTF_GPIB_VXI : VI_INTF_TCPIP);
    case VI_ATTR_INTF_NUM: return put<ViUInt16>(value, s->intf_num);
    case VI_ATTR_RSRC_NAME: copy_text((ViChar *)value, s->name); return VI_SUCCESS;
    case VI_ATTR_RSRC_CLASS: copy_text((ViChar *)value, "INSTR"); return VI_SUCCESS;
    case VI_ATTR_RSRC_LOCK_STATE: return put<ViAccessMode>(value, s->locks > 0 ? VI_EXCLUSIVE_LOCK : VI_NO_LOCK);
    case VI_ATTR_INTF_INST_NAME:
      copy_text((ViChar *)value, s->name.substr(0, s->name.find("::")) + " (" + lan_address_name(s->address) + ")");
      return VI_SUCCESS;
    default:
      common_attribute(attr, value, &st);
      return st;
  }
}

// Makes the session's link when it has none or a broken one; with s->io held.
ViStatus ensure_link(Session *s, bool lock, ViUInt32 lock_timeout_ms) {
  if (s->link != nullptr && !lan_link_broken(s->link)) return VI_SUCCESS;
  if (s->link != nullptr) {
    lan_link_close(s->link);
    s->link = nullptr;
    s->locks = 0;  // the server let go of the old link's lock with its connection
  }
  std::string why;
  ViStatus st = lan_link_open(s->address, lock, lock_timeout_ms, s->timeout_ms, &s->link, &why);
  if (st < 0) {
    s->link = nullptr;
    if (s->linked_before && st != VI_ERROR_RSRC_LOCKED && st != VI_ERROR_TMO) st = VI_ERROR_CONN_LOST;
    lan_note(s->name + ": no link to " + lan_address_name(s->address) + ": " + why);
    return st;
  }
  s->linked_before = true;
  if (lock) s->locks = 1;
  return VI_SUCCESS;
}

// The preamble of an instrument's operations: its session, then op(s) with the session's
// I/O held.
template <typename Op>
ViStatus on_instrument(ViSession vi, Op op) {
  return caught::Guarded([&]() -> ViStatus {
    std::shared_ptr<Session> s;
    {
      std::lock_guard<std::mutex> g(lan.lock);
      s = find_session(vi);
    }
    if (!s) return VI_ERROR_INV_OBJECT;
    if (s->kind != SESSION_INSTR) return VI_ERROR_NSUP_OPER;
    std::lock_guard<std::mutex> io(s->io);
    return op(s.get());
  });
}

// The preamble of message I/O: the instrument's link, made when it has none, then op(s, link).
template <typename Op>
ViStatus on_link(ViSession vi, Op op) {
  return on_instrument(vi, [&](Session *s) -> ViStatus {
    ViStatus st = ensure_link(s, false, 0);
    return st < 0 ? st : op(s, s->link);
  });
}

// Closes a session (a manager with everything it opened); the links go after the library's lock.
void close_session(ViSession vi, std::vector<std::shared_ptr<Session>> *closed) {
  auto self = lan.sessions.find(vi);
  if (self->second->kind == SESSION_RM)
    for (auto it = lan.sessions.begin(); it != lan.sessions.end();) {
      if (it->first != vi && it->second->rm == vi) {
        closed->push_back(it->second);
        it = lan.sessions.erase(it);
      } else {
        ++it;
      }
    }
  closed->push_back(self->second);
  lan.sessions.erase(vi);
}

void drop_links(const std::vector<std::shared_ptr<Session>> &closed) {
  for (const std::shared_ptr<Session> &s : closed) {
    std::lock_guard<std::mutex> io(s->io);  // an operation still running on it ends first
    if (s->link != nullptr) lan_link_close(s->link);
    s->link = nullptr;
  }
}

}  // namespace

void lan_restart() {
  std::vector<std::shared_ptr<Session>> closed;
  {
    std::lock_guard<std::mutex> g(lan.lock);
    for (auto &[number, s] : lan.sessions) closed.push_back(s);
    lan.sessions.clear();
    lan.configured = false;
    lan.config_status = VI_SUCCESS;
    lan.modules.clear();
    lan.lists.clear();
  }
  drop_links(closed);
}

size_t lan_live_sessions() {
  std::lock_guard<std::mutex> g(lan.lock);
  return lan.sessions.size();
}

VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  if (rm == nullptr) return VI_ERROR_INV_PARAMETER;
  *rm = VI_NULL;
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(lan.lock);
    if (!lan.configured) configure();
    if (lan.config_status != VI_SUCCESS) return lan.config_status;
    auto s = std::make_shared<Session>();
    s->kind = SESSION_RM;
    *rm = new_session(std::move(s));
    return *rm == VI_NULL ? VI_ERROR_ALLOC : VI_SUCCESS;
  });
}

VISA_API ViStatus viFindRsrc(ViSession rm, ViConstString expr, ViFindList *list, ViUInt32 *count, ViChar desc[]) {
  if (list) *list = VI_NULL;
  if (count) *count = 0;
  return caught::Guarded([&]() -> ViStatus {
    RsrcExpr e;
    size_t modules;
    {
      std::lock_guard<std::mutex> g(lan.lock);
      if (!find_session(rm, SESSION_RM)) return VI_ERROR_INV_OBJECT;
      if (!rsrc_expr_compile(expr, &e)) return VI_ERROR_INV_EXPR;
      modules = lan.modules.size();
    }
    std::lock_guard<std::mutex> searching(lan.search);
    const std::vector<char> fresh = refresh_lists(modules);
    const size_t reached = (size_t)std::count(fresh.begin(), fresh.end(), 1);
    std::lock_guard<std::mutex> g(lan.lock);
    if (!find_session(rm, SESSION_RM)) return VI_ERROR_INV_OBJECT;  // closed meanwhile
    if (reached == 0) {
      lan_note(modules == 0 ? "no command module to ask: DMM_VXI11 is not set" : "no command module could be reached");
      return VI_ERROR_RSRC_NFOUND;
    }
    auto s = std::make_shared<Session>();
    s->kind = SESSION_FIND;
    s->rm = rm;
    for (size_t i = 0; i < modules; ++i) {
      if (!fresh[i]) continue;
      for (const LanDevice &d : *lan.lists[i]) {
        std::string name = lan_gpib_vxi_name((unsigned)i, d.la);
        if (lan_has_secondary(d) && rsrc_expr_match(e, name.c_str())) s->matches.push_back(name);
      }
    }
    if (s->matches.empty()) return VI_ERROR_RSRC_NFOUND;
    s->next = 1;
    const std::string first = s->matches[0];
    const ViUInt32 matched = (ViUInt32)s->matches.size();
    if (list) {  // without a place for it, no list that nobody could close
      *list = new_session(std::move(s));
      if (*list == VI_NULL) return VI_ERROR_ALLOC;
    }
    copy_text(desc, first);
    if (count) *count = matched;
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viFindNext(ViFindList list, ViChar desc[]) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(lan.lock);
    std::shared_ptr<Session> s = find_session(list, SESSION_FIND);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (s->next >= s->matches.size()) return VI_ERROR_RSRC_NFOUND;
    copy_text(desc, s->matches[s->next++]);
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16 *intfType, ViUInt16 *intfNum,
                                ViChar rsrcClass[], ViChar expandedName[], ViChar aliasIfExists[]) {
  return caught::Guarded([&]() -> ViStatus {
    {
      std::lock_guard<std::mutex> g(lan.lock);
      if (!find_session(rm, SESSION_RM)) return VI_ERROR_INV_OBJECT;
    }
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
    {
      std::lock_guard<std::mutex> g(lan.lock);
      if (!find_session(rm, SESSION_RM)) return VI_ERROR_INV_OBJECT;
    }
    if ((mode & ~(VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK | VI_LOAD_CONFIG)) != 0 || (mode & VI_SHARED_LOCK) != 0)
      return VI_ERROR_INV_ACC_MODE;  // VXI-11 has exclusive locks only
    if (name == nullptr) return VI_ERROR_INV_RSRC_NAME;
    uint16_t intf = 0, la = 0;
    const bool mainframe = lan_parse_gpib_vxi(name, &intf, &la);
    RsrcName p;
    if (!mainframe && !rsrc_name_parse(name, &p)) return VI_ERROR_INV_RSRC_NAME;
    auto s = std::make_shared<Session>();
    s->kind = SESSION_INSTR;
    s->rm = rm;
    static_cast<IoAttributes &>(*s) = io_attributes_at_open(kDefaultTimeoutMs);
    std::string why;
    if (mainframe) {
      size_t modules;
      {
        std::lock_guard<std::mutex> g(lan.lock);
        modules = lan.modules.size();
      }
      if (intf >= modules || !lan_has_secondary(LanDevice{la, 0, 0, 0, 0})) return VI_ERROR_RSRC_NFOUND;
      std::unique_lock<std::mutex> g(lan.lock);
      if (!lan.lists[intf]) {
        g.unlock();
        std::lock_guard<std::mutex> searching(lan.search);
        if (!lan.lists[intf]) {
          ViStatus st = refresh_list(intf);
          if (st < 0) return VI_ERROR_RSRC_NFOUND;
        }
        g.lock();
      }
      const LanDevice *found = nullptr;
      for (const LanDevice &d : *lan.lists[intf])
        if (d.la == la) found = &d;
      if (found == nullptr) return VI_ERROR_RSRC_NFOUND;
      s->vxi = true;
      s->device = *found;
      s->intf_num = intf;
      s->address = lan_instrument_address(lan.modules[intf], la);
      s->name = lan_gpib_vxi_name(intf, la);
    } else if (p.intf_type == VI_INTF_TCPIP && p.rsrc_class == "INSTR") {
      if (!lan_parse_address(name, false, &s->address, &why)) return VI_ERROR_INV_RSRC_NAME;
      s->intf_num = s->address.board;
      s->name = lan_address_name(s->address);
    } else {
      return VI_ERROR_RSRC_NFOUND;
    }
    // A mainframe's instrument is linked at its first I/O, so that a search opens each
    // listed one at no cost and one that cannot talk says so when it is talked to.
    bool lock = (mode & VI_EXCLUSIVE_LOCK) != 0;
    if (!s->vxi || lock) {
      std::lock_guard<std::mutex> io(s->io);
      ViStatus st = ensure_link(s.get(), lock, timeout);
      if (st < 0) return st;
    }
    std::vector<std::shared_ptr<Session>> closed;
    {
      std::lock_guard<std::mutex> g(lan.lock);
      if (find_session(rm, SESSION_RM)) *vi = new_session(s);
      else closed.push_back(s);  // the manager closed meanwhile
    }
    drop_links(closed);
    if (!closed.empty()) return VI_ERROR_INV_OBJECT;
    return *vi == VI_NULL ? VI_ERROR_ALLOC : VI_SUCCESS;
  });
}

VISA_API ViStatus viClose(ViObject vi) {
  if (vi == VI_NULL) return VI_WARN_NULL_OBJECT;
  return caught::Guarded([&]() -> ViStatus {
    std::vector<std::shared_ptr<Session>> closed;
    {
      std::lock_guard<std::mutex> g(lan.lock);
      if (!find_session(vi)) return VI_ERROR_INV_OBJECT;
      close_session(vi, &closed);
    }
    drop_links(closed);
    return VI_SUCCESS;
  });
}

VISA_API ViStatus viGetAttribute(ViObject vi, ViAttr attr, void *value) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(lan.lock);
    std::shared_ptr<Session> s = find_session(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (value == nullptr) return VI_ERROR_USER_BUF;
    if (s->kind == SESSION_INSTR) return instrument_attribute(s.get(), attr, value);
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
    std::lock_guard<std::mutex> g(lan.lock);
    std::shared_ptr<Session> s = find_session(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    ViStatus st;
    if (s->kind == SESSION_INSTR && io_attribute_set(*s, attr, value, &st)) return st;
    return attribute_not_set(attr, s->kind == SESSION_INSTR);
  });
}

// Sends in pieces the server takes, END on the last one when VI_ATTR_SEND_END_EN is set.
VISA_API ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32 *retCount) {
  if (retCount) *retCount = 0;
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  return on_link(vi, [&](Session *s, LanLink *link) -> ViStatus {
    size_t sent = 0;
    do {
      size_t piece = std::min<size_t>(count - sent, lan_link_max_write(link)), written = 0;
      bool last = sent + piece == count;
      ViStatus st = lan_link_write(link, buf + sent, piece, last && s->send_end_en, s->timeout_ms, &written);
      if (st >= 0 && (written > piece || (written == 0 && piece > 0))) st = VI_ERROR_IO;
      sent += st >= 0 ? written : std::min(written, piece);
      if (retCount) *retCount = (ViUInt32)sent;
      if (st < 0) return st;
    } while (sent < count);
    return VI_SUCCESS;
  });
}

// Reads until the device's END (VI_SUCCESS), the termination character when enabled
// (VI_SUCCESS_TERM_CHAR) or a full buffer (VI_SUCCESS_MAX_CNT), within the session's timeout.
VISA_API ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32 *retCount) {
  if (retCount) *retCount = 0;
  if (buf == nullptr && count > 0) return VI_ERROR_USER_BUF;
  return on_link(vi, [&](Session *s, LanLink *link) -> ViStatus {
    using clock = std::chrono::steady_clock;
    const bool forever = s->timeout_ms == VI_TMO_INFINITE;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(forever ? 0 : s->timeout_ms);
    size_t got = 0;
    while (got < count) {
      ViUInt32 left = s->timeout_ms;
      if (!forever) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (got > 0 && ms <= 0) return VI_ERROR_TMO;
        left = ms > 0 ? (ViUInt32)ms : 0;
      }
      size_t piece = std::min<size_t>(count - got, kMaxReadPiece), n = 0;
      uint32_t reason = 0;
      ViStatus st = lan_link_read(link, buf + got, piece, s->termchar_en ? s->termchar : -1, left, &n, &reason);
      if (st < 0) return st;
      got += n;
      if (retCount) *retCount = (ViUInt32)got;
      if (reason & kReasonEnd) return VI_SUCCESS;
      if ((reason & kReasonTermChar) && s->termchar_en) return VI_SUCCESS_TERM_CHAR;
    }
    return VI_SUCCESS_MAX_CNT;
  });
}

VISA_API ViStatus viClear(ViSession vi) {
  return on_link(vi, [](Session *s, LanLink *link) { return lan_link_clear(link, s->timeout_ms); });
}

VISA_API ViStatus viReadSTB(ViSession vi, ViUInt16 *status) {
  if (status == nullptr) return VI_ERROR_USER_BUF;
  return on_link(vi, [&](Session *s, LanLink *link) {
    uint8_t stb = 0;
    ViStatus st = lan_link_readstb(link, s->timeout_ms, &stb);
    if (st >= 0) *status = stb;
    return st;
  });
}

VISA_API ViStatus viAssertTrigger(ViSession vi, ViUInt16 protocol) {
  if (protocol != VI_TRIG_PROT_DEFAULT) return VI_ERROR_INV_PROT;  // the gateway sends the trigger message only
  return on_link(vi, [](Session *s, LanLink *link) { return lan_link_trigger(link, s->timeout_ms); });
}

// VXI-11 locks are exclusive, one per link: a session's nested locks are counted here and the
// server's lock is taken by the first and given back by the last.
VISA_API ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId, ViChar accessKey[]) {
  if (lockType != VI_EXCLUSIVE_LOCK) return VI_ERROR_INV_LOCK_TYPE;
  if (accessKey) accessKey[0] = '\0';
  return on_instrument(vi, [&](Session *s) -> ViStatus {
    if (s->locks > 0 && s->link != nullptr && !lan_link_broken(s->link)) {
      ++s->locks;
      return VI_SUCCESS_NESTED_EXCLUSIVE;
    }
    if (s->link == nullptr || lan_link_broken(s->link)) {
      ViStatus st = ensure_link(s, true, timeout);
      return st == VI_ERROR_RSRC_LOCKED ? VI_ERROR_TMO : st;
    }
    ViStatus st = lan_link_lock(s->link, timeout);
    if (st == VI_ERROR_RSRC_LOCKED) return VI_ERROR_TMO;  // another link kept it for the whole timeout
    if (st >= 0) s->locks = 1;
    return st;
  });
}

VISA_API ViStatus viUnlock(ViSession vi) {
  return caught::Guarded([&]() -> ViStatus {
    std::shared_ptr<Session> s;
    {
      std::lock_guard<std::mutex> g(lan.lock);
      s = find_session(vi);
    }
    if (!s) return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    if (s->kind != SESSION_INSTR || s->locks == 0) return VI_ERROR_SESN_NLOCKED;
    if (--s->locks > 0) return VI_SUCCESS_NESTED_EXCLUSIVE;
    if (s->link == nullptr || lan_link_broken(s->link)) return VI_SUCCESS;  // gone with its connection
    return lan_link_unlock(s->link, s->timeout_ms);
  });
}

VISA_API ViStatus viFlush(ViSession vi, ViUInt16 mask) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(lan.lock);
    std::shared_ptr<Session> s = find_session(vi);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (s->kind != SESSION_INSTR) return VI_ERROR_NSUP_OPER;
    return flush_mask_status(mask);
  });
}

VISA_API ViStatus viStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
  return caught::Guarded([&] { return visa_status_describe(status, desc); });
}

// Service requests are not asked for, so there is never an event to disable or discard.
VISA_API ViStatus viDisableEvent(ViSession vi, ViEventType, ViEventMech) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(lan.lock);
    return find_session(vi) ? VI_SUCCESS_EVENT_DIS : VI_ERROR_INV_OBJECT;
  });
}

VISA_API ViStatus viDiscardEvents(ViSession vi, ViEventType, ViEventMech) {
  return caught::Guarded([&]() -> ViStatus {
    std::lock_guard<std::mutex> g(lan.lock);
    return find_session(vi) ? VI_SUCCESS_QUEUE_EMPTY : VI_ERROR_INV_OBJECT;
  });
}
