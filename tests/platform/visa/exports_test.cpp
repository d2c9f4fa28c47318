// Every function a library of the platform exports runs under the one guard of caught.h: it
// is called with each of its allocations failing in turn, and no exception ever crosses it.
// The libraries are rows of one table and their functions rows of another, so an exported
// function without a row of its own fails the test.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/visa/visa.h"
#include "platform/vxm/vxm.h"
#include "tests/platform/visa/failing_allocations.h"
#include "tests/support/scratch_file.h"

namespace {

// A library opened by path, its functions called by name with the types of their headers.
struct Library {
  void *handle;
  template <typename F>
  F *Get(const char *name) const {
    return reinterpret_cast<F *>(dlsym(handle, name));
  }
};
#define CALL(library, function, ...) (library).Get<decltype(function)>(#function)(__VA_ARGS__)

// What a call needs opened first: a VISA library's resource manager and instrument session,
// or a driver session; what is left open is closed after the call.
struct Sessions {
  ViSession rm = VI_NULL, vi = VI_NULL;
};
using Calls = std::vector<std::pair<const char *, std::function<void(const Library &, Sessions &)>>>;

constexpr const char *kDescriptor = "VXI3::9::INSTR";

void OpenVisa(const Library &l, Sessions &s) {
  CALL(l, viOpenDefaultRM, &s.rm);
  CALL(l, viOpen, s.rm, kDescriptor, VI_NO_LOCK, 0, &s.vi);
}
void CloseVisa(const Library &l, Sessions &s) { CALL(l, viClose, s.rm); }

// Every VISA function, on the multimeter of the station.
const Calls kVisaCalls = {
    {"viOpenDefaultRM", [](const Library &l, Sessions &) {
       ViSession rm = VI_NULL;
       if (CALL(l, viOpenDefaultRM, &rm) >= 0) CALL(l, viClose, rm);
     }},
    {"viFindRsrc", [](const Library &l, Sessions &s) {
       ViFindList list = VI_NULL;
       ViUInt32 count = 0;
       char desc[VI_FIND_BUFLEN];
       CALL(l, viFindRsrc, s.rm, "?*", &list, &count, desc);
     }},
    {"viFindNext", [](const Library &l, Sessions &s) {
       ViFindList list = VI_NULL;
       ViUInt32 count = 0;
       char desc[VI_FIND_BUFLEN];
       if (CALL(l, viFindRsrc, s.rm, "?*", &list, &count, desc) >= 0) CALL(l, viFindNext, list, desc);
     }},
    {"viParseRsrc", [](const Library &l, Sessions &s) {
       ViUInt16 type = 0, number = 0;
       CALL(l, viParseRsrc, s.rm, kDescriptor, &type, &number);
     }},
    {"viParseRsrcEx", [](const Library &l, Sessions &s) {
       ViUInt16 type = 0, number = 0;
       char rsrcClass[VI_FIND_BUFLEN], expanded[VI_FIND_BUFLEN], alias[VI_FIND_BUFLEN];
       CALL(l, viParseRsrcEx, s.rm, kDescriptor, &type, &number, rsrcClass, expanded, alias);
     }},
    {"viOpen", [](const Library &l, Sessions &s) {
       ViSession vi = VI_NULL;
       if (CALL(l, viOpen, s.rm, kDescriptor, VI_NO_LOCK, 0, &vi) >= 0) CALL(l, viClose, vi);
     }},
    {"viClose", [](const Library &l, Sessions &s) { CALL(l, viClose, s.vi); }},
    {"viGetAttribute", [](const Library &l, Sessions &s) {
       char name[VI_FIND_BUFLEN];
       CALL(l, viGetAttribute, s.vi, VI_ATTR_RSRC_NAME, name);
     }},
    {"viSetAttribute", [](const Library &l, Sessions &s) { CALL(l, viSetAttribute, s.vi, VI_ATTR_TMO_VALUE, 1000); }},
    {"viWrite", [](const Library &l, Sessions &s) {
       ViUInt32 n = 0;
       CALL(l, viWrite, s.vi, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &n);
     }},
    {"viRead", [](const Library &l, Sessions &s) {
       ViUInt32 n = 0;
       unsigned char answer[256];
       CALL(l, viWrite, s.vi, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &n);
       CALL(l, viRead, s.vi, answer, sizeof answer, &n);
     }},
    {"viClear", [](const Library &l, Sessions &s) { CALL(l, viClear, s.vi); }},
    {"viStatusDesc", [](const Library &l, Sessions &s) {
       char text[VI_FIND_BUFLEN];
       CALL(l, viStatusDesc, s.vi, VI_ERROR_TMO, text);
     }},
    {"viDisableEvent", [](const Library &l, Sessions &s) {
       CALL(l, viDisableEvent, s.vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH);
     }},
    {"viDiscardEvents", [](const Library &l, Sessions &s) {
       CALL(l, viDiscardEvents, s.vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH);
     }},
    {"viLock", [](const Library &l, Sessions &s) { CALL(l, viLock, s.vi, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr); }},
    {"viUnlock", [](const Library &l, Sessions &s) {
       CALL(l, viLock, s.vi, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr);
       CALL(l, viUnlock, s.vi);
     }},
    {"viReadSTB", [](const Library &l, Sessions &s) {
       ViUInt16 stb = 0;
       CALL(l, viReadSTB, s.vi, &stb);
     }},
    {"viAssertTrigger", [](const Library &l, Sessions &s) { CALL(l, viAssertTrigger, s.vi, VI_TRIG_PROT_DEFAULT); }},
    {"viFlush", [](const Library &l, Sessions &s) { CALL(l, viFlush, s.vi, VI_READ_BUF); }},
};

void OpenDriver(const Library &l, Sessions &s) { CALL(l, vxm_init, kDescriptor, VI_TRUE, VI_TRUE, &s.vi); }
void CloseDriver(const Library &l, Sessions &s) { CALL(l, vxm_close, s.vi); }

// Every function of the driver, on a session with the multimeter.
const Calls kDriverCalls = {
    {"vxm_init", [](const Library &l, Sessions &) {
       ViSession vi = VI_NULL;
       if (CALL(l, vxm_init, kDescriptor, VI_TRUE, VI_TRUE, &vi) >= 0) CALL(l, vxm_close, vi);
     }},
    {"vxm_close", [](const Library &l, Sessions &s) { CALL(l, vxm_close, s.vi); }},
    {"vxm_error_message", [](const Library &l, Sessions &s) {
       ViChar text[256];
       CALL(l, vxm_error_message, s.vi, VI_ERROR_INV_RESPONSE, text);
     }},
    {"vxm_reset", [](const Library &l, Sessions &s) { CALL(l, vxm_reset, s.vi); }},
    {"vxm_self_test", [](const Library &l, Sessions &s) {
       ViInt16 code = 0;
       ViChar text[256];
       CALL(l, vxm_self_test, s.vi, &code, text);
     }},
    {"vxm_revision_query", [](const Library &l, Sessions &s) {
       ViChar driver[256], instrument[256];
       CALL(l, vxm_revision_query, s.vi, driver, instrument);
     }},
    {"vxm_configure", [](const Library &l, Sessions &s) { CALL(l, vxm_configure, s.vi, VXM_FUNC_RES); }},
    {"vxm_conf_Q", [](const Library &l, Sessions &s) {
       ViInt16 function = 0, autoRange = 0;
       ViReal64 range = 0;
       CALL(l, vxm_conf_Q, s.vi, &function, &autoRange, &range);
     }},
    {"vxm_voltDcRang", [](const Library &l, Sessions &s) { CALL(l, vxm_voltDcRang, s.vi, 0, 10.0); }},
    {"vxm_currDcRang", [](const Library &l, Sessions &s) { CALL(l, vxm_currDcRang, s.vi, 0, 1.0); }},
    {"vxm_resRang", [](const Library &l, Sessions &s) { CALL(l, vxm_resRang, s.vi, 0, 1e3); }},
    {"vxm_fresRang", [](const Library &l, Sessions &s) { CALL(l, vxm_fresRang, s.vi, 0, 1e3); }},
    {"vxm_calZeroAuto", [](const Library &l, Sessions &s) { CALL(l, vxm_calZeroAuto, s.vi, 0); }},
    {"vxm_inpImpAuto", [](const Library &l, Sessions &s) { CALL(l, vxm_inpImpAuto, s.vi, 1); }},
    {"vxm_calZeroAuto_Q", [](const Library &l, Sessions &s) {
       ViInt16 state = 0;
       CALL(l, vxm_calZeroAuto_Q, s.vi, &state);
     }},
    {"vxm_inpImpAuto_Q", [](const Library &l, Sessions &s) {
       ViInt16 state = 0;
       CALL(l, vxm_inpImpAuto_Q, s.vi, &state);
     }},
    {"vxm_read_Q", [](const Library &l, Sessions &s) {
       ViInt32 overloaded = 0;
       ViReal64 reading = 0;
       CALL(l, vxm_read_Q, s.vi, &overloaded, &reading);
     }},
};

// The loader's functions: the VISA functions, and the trace's note for the VISA libraries of ours.
const Calls kLoaderCalls = [] {
  Calls calls = kVisaCalls;
  calls.push_back({"visaload_trace_note", [](const Library &l, Sessions &) {
                     l.Get<void(const char *, const char *)>("visaload_trace_note")("exports", "a note");
                   }});
  return calls;
}();

// The libraries, each with its functions and what they need opened around a call. The loader
// opens the library it forwards to with RTLD_DEEPBIND, which then allocates through its own
// operator new: the loader's row fails the loader's allocations, the simulator's its own.
struct LibraryRow {
  const char *name, *path;
  const Calls *calls;
  void (*open)(const Library &, Sessions &);
  void (*close)(const Library &, Sessions &);
};
const LibraryRow kLibraries[] = {
    {"the VISA loader", VISALOAD_PATH, &kLoaderCalls, OpenVisa, CloseVisa},
    {"the simulator", VISASIM_PATH, &kVisaCalls, OpenVisa, CloseVisa},
    {"the LAN VISA library", VISALAN_PATH, &kVisaCalls, OpenVisa, CloseVisa},
    {"the driver", VXM_PATH, &kDriverCalls, OpenDriver, CloseDriver},
};

// The functions the library file exports, from its dynamic symbol table.
std::set<std::string> Exported(const char *path) {
  std::set<std::string> names;
  FILE *nm = popen(("nm -D --defined-only --format=posix '" + std::string(path) + "'").c_str(), "r");
  if (nm == nullptr) return names;
  char name[256], type[8];
  while (std::fscanf(nm, "%255s %7s %*[^\n]", name, type) == 2)
    if (type[0] == 'T') names.insert(name);
  pclose(nm);
  return names;
}

std::string Station() {
  return scratch::write_file("exports.yaml", std::string("resources: [{descriptor: ") + kDescriptor +
                                                 ", slot: 1, mainframe_la: 0, la: 9, model_code: 324, device: dmm, "
                                                 "reading_time: 0, noise: 0}]\n");
}

// Runs call with its first, second, ... allocation failing, each time after prepare and
// before done, until it runs without any failing; an exception that crossed it ends the process.
void WalkAllocations(const std::function<void()> &prepare, const std::function<void()> &call,
                     const std::function<void()> &done) {
  constexpr long kMostAllocations = 100000;
  for (long n = 0; n < kMostAllocations; ++n) {
    prepare();
    failing_allocation = n;
    [&]() noexcept { call(); }();
    bool failed = failing_allocation < 0;
    failing_allocation = -1;
    done();
    if (!failed) return;
  }
  std::fprintf(stderr, "still allocating after %ld allocations\n", kMostAllocations);
  std::exit(1);
}

// The function walked on sessions opened for it. The opening walks first: its first call
// makes what the library makes once (the loader's choice of library, the simulator's
// station). A session kept open meanwhile keeps the simulated instrument, which is made
// again when its last session has gone.
void WalkFunction(const Library &library, const LibraryRow &row,
                  const std::function<void(const Library &, Sessions &)> &call) {
  Sessions kept, sessions;
  WalkAllocations([] {}, [&] { row.open(library, kept); }, [&] {
    if (kept.vi == VI_NULL) row.close(library, kept);
  });
  WalkAllocations([&] { row.open(library, sessions); }, [&] { call(library, sessions); },
                  [&] { row.close(library, sessions); });
}

TEST(Exports, EveryFunctionOfEveryLibraryHasARowOfItsOwn) {
  for (const LibraryRow &row : kLibraries) {
    std::set<std::string> rows;
    for (const auto &[name, call] : *row.calls) rows.insert(name);
    std::set<std::string> exported = Exported(row.path);
    ASSERT_FALSE(exported.empty()) << row.name << ": nm found no function in " << row.path;
    for (const std::string &name : exported)
      EXPECT_TRUE(rows.count(name)) << row.name << " exports " << name << ", which no row calls";
    for (const std::string &name : rows) EXPECT_TRUE(exported.count(name)) << row.name << " does not export " << name;
  }
}

TEST(Exports, NoFunctionDiesOfAnyAllocationThatFails) {
  const std::string station = Station();
  for (const LibraryRow &row : kLibraries)
    for (const auto &[name, call] : *row.calls)
      EXPECT_EXIT(
          {
            setenv("DMM_STATION", station.c_str(), 1);
            unsetenv("DMM_VISA_LIBRARY");
            unsetenv("DMM_VISA_TRACE");
            Library library{dlopen(row.path, RTLD_NOW | RTLD_LOCAL)};
            if (library.handle == nullptr) {
              std::fprintf(stderr, "%s\n", dlerror());
              std::exit(1);
            }
            WalkFunction(library, row, call);
            std::exit(0);
          },
          testing::ExitedWithCode(0), "")
          << row.name << ": " << name;
}

}  // namespace
