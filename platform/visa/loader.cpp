// Forwards the VISA functions to the library picked at the first call: DMM_VISA_LIBRARY,
// else the bundled LAN library when DMM_VXI11 is set, else the bundled simulator when
// DMM_STATION is set, else a system VISA library under its usual names, else the bundled
// simulator with its built-in station.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/visa/caught.h"
#include "platform/visa/station_path.h"
#include "platform/visa/trace.h"
#include "platform/visa/visa.h"

namespace {

// The functions the program and the driver call: name, parameter list, argument list. The
// two that answer without a library (viOpenDefaultRM, viStatusDesc) have forwarders of
// their own; the others need a session, and without a library there is none.
#define VISA_FUNCTIONS(X)                                                          \
  X(viOpenDefaultRM, (ViSession * rm), (rm))                                       \
  X(viStatusDesc, (ViObject vi, ViStatus status, ViChar desc[]), (vi, status, desc)) \
  VISA_SESSION_FUNCTIONS(X)

#define VISA_SESSION_FUNCTIONS(X)                                                                \
  X(viFindRsrc, (ViSession rm, ViConstString expr, ViFindList * list, ViUInt32 * count, ViChar desc[]), \
    (rm, expr, list, count, desc))                                                               \
  X(viFindNext, (ViFindList list, ViChar desc[]), (list, desc))                                  \
  X(viParseRsrc, (ViSession rm, ViConstRsrc name, ViUInt16 * intfType, ViUInt16 * intfNum),     \
    (rm, name, intfType, intfNum))                                                               \
  X(viParseRsrcEx,                                                                               \
    (ViSession rm, ViConstRsrc name, ViUInt16 * intfType, ViUInt16 * intfNum, ViChar rsrcClass[], \
     ViChar expandedName[], ViChar aliasIfExists[]),                                             \
    (rm, name, intfType, intfNum, rsrcClass, expandedName, aliasIfExists))                       \
  X(viOpen, (ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViSession * vi), \
    (rm, name, mode, timeout, vi))                                                               \
  X(viClose, (ViObject vi), (vi))                                                                \
  X(viGetAttribute, (ViObject vi, ViAttr attr, void *value), (vi, attr, value))                  \
  X(viSetAttribute, (ViObject vi, ViAttr attr, ViAttrState value), (vi, attr, value))            \
  X(viRead, (ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32 * retCount), (vi, buf, count, retCount)) \
  X(viWrite, (ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32 * retCount),                \
    (vi, buf, count, retCount))                                                                  \
  X(viClear, (ViSession vi), (vi))                                                               \
  X(viDisableEvent, (ViSession vi, ViEventType type, ViEventMech mech), (vi, type, mech))        \
  X(viDiscardEvents, (ViSession vi, ViEventType type, ViEventMech mech), (vi, type, mech))

// Functions that neither the program nor the driver calls: forwarded when the library has
// them, VI_ERROR_NSUP_OPER when it has not; a library without them still loads.
#define VISA_OPTIONAL_FUNCTIONS(X)                                                               \
  X(viLock, (ViSession vi, ViAccessMode type, ViUInt32 timeout, ViConstKeyId key, ViChar accessKey[]), \
    (vi, type, timeout, key, accessKey))                                                         \
  X(viUnlock, (ViSession vi), (vi))                                                              \
  X(viReadSTB, (ViSession vi, ViUInt16 * status), (vi, status))                                  \
  X(viAssertTrigger, (ViSession vi, ViUInt16 protocol), (vi, protocol))                          \
  X(viFlush, (ViSession vi, ViUInt16 mask), (vi, mask))

struct Table {
#define X(name, params, args) ViStatus(*name) params;
  VISA_FUNCTIONS(X)
  VISA_OPTIONAL_FUNCTIONS(X)
#undef X
};

Table table;          // the chosen library's functions; all null when none could be loaded
std::once_flag chosen;

// The usual places of a system VISA library on Linux, in the order they are tried.
const char *const kSystemLibraries[] = {"libvisa.so", "libvisa.so.7", "libiovisa.so", "librsvisa.so",
                                        "/usr/local/vxipnp/linux/bin/libvisa.so"};

// Its own symbols stay inside the loaded library; the sanitizers' run-time cannot
// coexist with a deep-bound library, so sanitized builds bind normally.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

// A library of ours, found beside the loader.
std::string bundled(const char *name) {
  Dl_info info{};
  std::string dir;
  if (dladdr((void *)&bundled, &info) != 0 && info.dli_fname != nullptr) {
    dir = info.dli_fname;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "" : dir.substr(0, slash + 1);
  }
  return dir + name;
}

// Binds every function of handle; false (with the missing name in *missing) if one lacks.
bool bind(void *handle, Table *t, std::string *missing) {
#define X(name, params, args)                                                  \
  t->name = reinterpret_cast<ViStatus(*) params>(dlsym(handle, #name));        \
  if (t->name == nullptr) {                                                    \
    *missing = #name;                                                          \
    return false;                                                              \
  }
  VISA_FUNCTIONS(X)
#undef X
#define X(name, params, args) t->name = reinterpret_cast<ViStatus(*) params>(dlsym(handle, #name));
  VISA_OPTIONAL_FUNCTIONS(X)
#undef X
  return true;
}

// Loads a named library; on failure says why in one line on stderr.
bool load(const std::string &path) {
  void *handle = dlopen(path.c_str(), kOpenFlags);
  if (handle == nullptr) {
    const char *why = dlerror();
    std::fprintf(stderr, "visaload: cannot load the VISA library %s: %s\n", path.c_str(),
                 why ? why : "unknown reason");
    return false;
  }
  Table t{};
  std::string missing;
  if (!bind(handle, &t, &missing)) {
    std::fprintf(stderr, "visaload: the VISA library %s lacks %s: %s\n", path.c_str(), missing.c_str(),
                 dlerror() ?: "not found");
    dlclose(handle);
    return false;
  }
  table = t;
  trace::NoteLibrary(path.c_str());
  return true;
}

void choose() {
  const char *named = std::getenv("DMM_VISA_LIBRARY");
  if (named != nullptr && *named != '\0') {
    load(named);
    return;
  }
  // Set even to nothing: the LAN library then says what is wrong with it.
  if (std::getenv("DMM_VXI11") != nullptr) {
    if (!load(bundled("libvisalan.so"))) trace::NoteLibrary(nullptr);
    return;
  }
  if (dmm_station_path() == nullptr) {
    for (const char *name : kSystemLibraries) {
      void *handle = dlopen(name, kOpenFlags);
      if (handle == nullptr) continue;
      Table t{};
      std::string missing;
      if (bind(handle, &t, &missing)) {
        table = t;
        trace::NoteLibrary(name);
        return;
      }
      std::fprintf(stderr, "visaload: skipping the VISA library %s, which lacks %s\n", name, missing.c_str());
      dlclose(handle);
    }
  }
  if (!load(bundled("libvisasim.so"))) trace::NoteLibrary(nullptr);
}

bool ready() {
  std::call_once(chosen, [] {
    trace::Open();
    choose();
  });
  return table.viOpenDefaultRM != nullptr;
}

// ---- The trace of each function: its arguments, then its status and outputs. A function
// without a describer of its own is traced with its name and status.
#define X(name, params, args) \
  struct name##_call {};
VISA_FUNCTIONS(X)
VISA_OPTIONAL_FUNCTIONS(X)
#undef X

template <typename Call, typename... Args>
void describe(Call, trace::Line &line, ViStatus st, Args...) {
  trace::Status(line, st);
}

void describe(viOpenDefaultRM_call, trace::Line &line, ViStatus st, ViSession *rm) {
  trace::Status(line, st);
  if (st >= 0 && rm) trace::Field(line, " rm=0x%08X", *rm);
}

void describe(viFindRsrc_call, trace::Line &line, ViStatus st, ViSession rm, ViConstString expr,
              ViFindList *list, ViUInt32 *count, ViChar desc[]) {
  trace::Field(line, " rm=0x%08X", rm);
  trace::Text(line, "expr", expr);
  trace::Status(line, st);
  if (st < 0) return;
  if (count) trace::Field(line, " count=%u", *count);
  if (list) trace::Field(line, " list=0x%08X", *list);
  if (desc) trace::Text(line, "desc", desc);
}

void describe(viFindNext_call, trace::Line &line, ViStatus st, ViFindList list, ViChar desc[]) {
  trace::Field(line, " list=0x%08X", list);
  trace::Status(line, st);
  if (st >= 0 && desc) trace::Text(line, "desc", desc);
}

void describe(viParseRsrc_call, trace::Line &line, ViStatus st, ViSession rm, ViConstRsrc name,
              ViUInt16 *intfType, ViUInt16 *intfNum) {
  trace::Field(line, " rm=0x%08X", rm);
  trace::Text(line, "name", name);
  trace::Status(line, st);
  if (st >= 0 && intfType && intfNum) trace::Field(line, " type=%u num=%u", *intfType, *intfNum);
}

void describe(viParseRsrcEx_call, trace::Line &line, ViStatus st, ViSession rm, ViConstRsrc name,
              ViUInt16 *intfType, ViUInt16 *intfNum, ViChar rsrcClass[], ViChar expandedName[],
              ViChar aliasIfExists[]) {
  describe(viParseRsrc_call{}, line, st, rm, name, intfType, intfNum);
  if (st < 0) return;
  if (rsrcClass) trace::Text(line, "class", rsrcClass);
  if (expandedName) trace::Text(line, "expanded", expandedName);
  if (aliasIfExists) trace::Text(line, "alias", aliasIfExists);
}

void describe(viOpen_call, trace::Line &line, ViStatus st, ViSession rm, ViConstRsrc name,
              ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
  trace::Field(line, " rm=0x%08X", rm);
  trace::Text(line, "name", name);
  trace::Field(line, " mode=%u timeout=%u", mode, timeout);
  trace::Status(line, st);
  if (st >= 0 && vi) trace::Field(line, " vi=0x%08X", *vi);
}

void describe(viClose_call, trace::Line &line, ViStatus st, ViObject vi) {
  trace::Field(line, " vi=0x%08X", vi);
  trace::Status(line, st);
}

void describe(viGetAttribute_call, trace::Line &line, ViStatus st, ViObject vi, ViAttr attr,
              void *value) {
  trace::Field(line, " vi=0x%08X", vi);
  trace::Attribute(line, attr);
  trace::Status(line, st);
  if (st >= 0) trace::AttributeValue(line, attr, value);
}

void describe(viSetAttribute_call, trace::Line &line, ViStatus st, ViObject vi, ViAttr attr,
              ViAttrState value) {
  trace::Field(line, " vi=0x%08X", vi);
  trace::Attribute(line, attr);
  trace::Field(line, " value=%llu", static_cast<unsigned long long>(value));
  trace::Status(line, st);
}

void describe(viRead_call, trace::Line &line, ViStatus st, ViSession vi, ViBuf buf, ViUInt32 count,
              ViUInt32 *retCount) {
  trace::Field(line, " vi=0x%08X count=%u", vi, count);
  trace::Status(line, st);
  if (!retCount) return;
  trace::Field(line, " ret=%u", *retCount);
  if (*retCount > 0 && *retCount <= count) trace::Bytes(line, "data", buf, *retCount);
}

void describe(viWrite_call, trace::Line &line, ViStatus st, ViSession vi, ViConstBuf buf,
              ViUInt32 count, ViUInt32 *retCount) {
  trace::Field(line, " vi=0x%08X count=%u", vi, count);
  trace::Bytes(line, "data", buf, count);
  trace::Status(line, st);
  if (retCount) trace::Field(line, " ret=%u", *retCount);
}

void describe(viClear_call, trace::Line &line, ViStatus st, ViSession vi) {
  trace::Field(line, " vi=0x%08X", vi);
  trace::Status(line, st);
}

void describe(viStatusDesc_call, trace::Line &line, ViStatus st, ViObject vi, ViStatus status,
              ViChar desc[]) {
  trace::Field(line, " vi=0x%08X status=0x%08X", vi, static_cast<unsigned>(status));
  trace::Status(line, st);
  if (st >= 0 && desc) trace::Text(line, "desc", desc);
}

void describe(viDisableEvent_call, trace::Line &line, ViStatus st, ViSession vi, ViEventType type,
              ViEventMech mech) {
  trace::Field(line, " vi=0x%08X event=0x%08X mech=%u", vi, type, mech);
  trace::Status(line, st);
}

void describe(viDiscardEvents_call, trace::Line &line, ViStatus st, ViSession vi, ViEventType type,
              ViEventMech mech) {
  describe(viDisableEvent_call{}, line, st, vi, type, mech);
}

void describe(viLock_call, trace::Line &line, ViStatus st, ViSession vi, ViAccessMode type,
              ViUInt32 timeout, ViConstKeyId key, ViChar accessKey[]) {
  trace::Field(line, " vi=0x%08X type=%u timeout=%u", vi, type, timeout);
  trace::Text(line, "key", key);
  trace::Status(line, st);
  if (st >= 0 && accessKey) trace::Text(line, "access", accessKey);
}

void describe(viUnlock_call, trace::Line &line, ViStatus st, ViSession vi) {
  describe(viClear_call{}, line, st, vi);
}

void describe(viReadSTB_call, trace::Line &line, ViStatus st, ViSession vi, ViUInt16 *status) {
  trace::Field(line, " vi=0x%08X", vi);
  trace::Status(line, st);
  if (st >= 0 && status) trace::Field(line, " stb=%u", *status);
}

void describe(viAssertTrigger_call, trace::Line &line, ViStatus st, ViSession vi, ViUInt16 protocol) {
  trace::Field(line, " vi=0x%08X protocol=%u", vi, protocol);
  trace::Status(line, st);
}

void describe(viFlush_call, trace::Line &line, ViStatus st, ViSession vi, ViUInt16 mask) {
  trace::Field(line, " vi=0x%08X mask=0x%04X", vi, mask);
  trace::Status(line, st);
}

// Runs one forwarded call, traced when the trace is on.
template <typename Call, typename Forward, typename... Args>
ViStatus traced(const char *function, Call call, Forward forward, Args... args) {
  if (!trace::On()) return forward();
  int64_t start = trace::Now();
  ViStatus st = forward();
  trace::Line line;
  trace::Begin(line, function, start);
  describe(call, line, st, args...);
  trace::End(line);
  return st;
}

}  // namespace

// trace::SHARED_NOTE, for the VISA libraries of ours.
extern "C" __attribute__((visibility("default"))) void visaload_trace_note(const char *who, const char *text) {
  trace::Note(who, text);
}

// No exception crosses into a C caller: what the choice of library (or a library that
// throws) raises becomes a status; a choice that failed is tried again at the next call.
VISA_API ViStatus viOpenDefaultRM(ViSession *rm) {
  return caught::Guarded([&] {
    bool loaded = ready();
    return traced("viOpenDefaultRM", viOpenDefaultRM_call{}, [&] {
      if (loaded) return table.viOpenDefaultRM(rm);
      if (rm) *rm = VI_NULL;
      return VI_ERROR_LIBRARY_NFOUND;
    }, rm);
  });
}

VISA_API ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]) {
  return caught::Guarded([&] {
    bool loaded = ready();
    return traced("viStatusDesc", viStatusDesc_call{}, [&] {
      if (loaded) return table.viStatusDesc(vi, status, desc);
      if (desc) std::snprintf(desc, VI_FIND_BUFLEN, "No VISA library could be loaded.");
      return VI_ERROR_LIBRARY_NFOUND;
    }, vi, status, desc);
  });
}

#define VISA_EXPAND(...) __VA_ARGS__
#define X(name, params, args)                                               \
  VISA_API ViStatus name params {                                           \
    return caught::Guarded([&] {                                            \
      bool loaded = ready();                                                \
      return traced(#name, name##_call{}, [&] {                             \
        return loaded ? table.name args : VI_ERROR_INV_OBJECT;              \
      }, VISA_EXPAND args);                                                 \
    });                                                                     \
  }
VISA_SESSION_FUNCTIONS(X)
#undef X

#define X(name, params, args)                                                      \
  VISA_API ViStatus name params {                                                  \
    return caught::Guarded([&] {                                                           \
      bool loaded = ready();                                                       \
      return traced(#name, name##_call{}, [&] {                                    \
        if (!loaded) return VI_ERROR_INV_OBJECT;                                   \
        return table.name ? table.name args : VI_ERROR_NSUP_OPER;                  \
      }, VISA_EXPAND args);                                                        \
    });                                                                            \
  }
VISA_OPTIONAL_FUNCTIONS(X)
#undef X
