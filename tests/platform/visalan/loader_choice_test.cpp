// The VISA loader takes the LAN library when DMM_VXI11 is set: after DMM_VISA_LIBRARY, before
// DMM_STATION. Each case runs in a child process, since the loader chooses once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/visa/visa.h"
#include "tests/platform/visalan/fake_gateway.h"
#include "tests/platform/visalan/lan_fixture.h"

namespace {

void environment(const char *library, const char *vxi11, const char *station) {
  const char *names[] = {"DMM_VISA_LIBRARY", "DMM_VXI11", "DMM_STATION"};
  const char *values[] = {library, vxi11, station};
  for (int i = 0; i < 3; ++i) {
    if (values[i]) setenv(names[i], values[i], 1);
    else unsetenv(names[i]);
  }
}

// The first resource a search for every descriptor finds, or the failing status.
std::string first_resource() {
  ViSession rm;
  ViStatus st = viOpenDefaultRM(&rm);
  if (st != VI_SUCCESS) return std::to_string(st);
  ViFindList list;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN] = "";
  st = viFindRsrc(rm, "?*", &list, &count, desc);
  return st == VI_SUCCESS ? desc : std::to_string(st);
}

TEST(LoaderChoice, DmmVxi11ComesBeforeTheStationAndAfterANamedLibrary) {
  EXPECT_EXIT(
      {
        environment(nullptr, "", "station.yaml");
        std::exit(first_resource() == std::to_string(VI_ERROR_INV_SETUP) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^visalan: DMM_VXI11 is set but names no command module\n$");
  EXPECT_EXIT(
      {
        environment(VISASIM_PATH, "", nullptr);
        std::exit(first_resource().find("::INSTR") != std::string::npos ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// The trace a child leaves that runs body (which must succeed) with DMM_VXI11 naming a fake
// gateway, DMM_VISA_TRACE a file and DMM_VISA_TRACE_LIMIT limit (none when null). The child
// runs the test again up to its death statement, with a gateway of its own: a child forked
// beside the gateway's threads cannot end cleanly under the sanitizers.
std::string TraceOfChild(const char *file, const char *limit, const std::function<bool()> &body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeGateway gw;
  gw.dlist = kDeviceList;
  gw.linkable = {"gpib0,9"};
  EXPECT_TRUE(gw.Start());
  const std::string trace = std::string(TEST_OUTPUT_DIR "/") + file;
  std::remove(trace.c_str());
  const std::string modules = module_name(gw.port);
  EXPECT_EXIT(
      {
        environment(nullptr, modules.c_str(), nullptr);
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        if (limit) setenv("DMM_VISA_TRACE_LIMIT", limit, 1);
        std::exit(body() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(trace.c_str());
  return text.str();
}

TEST(LoaderChoice, TheLanLibrarysInstrumentsComeThroughTheLoaderAndItsTrace) {
  const std::string t =
      TraceOfChild("loader-choice-trace.log", nullptr, [] { return first_resource() == "GPIB-VXI0::0::INSTR"; });
  EXPECT_NE(t.find("/libvisalan.so\n"), std::string::npos) << t;
  EXPECT_NE(t.find("): 5 devices"), std::string::npos) << t;
  EXPECT_NE(t.find("viFindRsrc rm="), std::string::npos) << t;
}

TEST(LoaderChoice, TheLanLibrarysNotesShareTheLoadersTraceAndItsLimit) {
  constexpr size_t kLimit = 1000;  // the calls alone fill it, and so do the notes alone
  const std::string t = TraceOfChild("loader-limit-trace.log", "1000", [] {
    for (int i = 0; i < 20; ++i) first_resource();
    return true;
  });
  EXPECT_LE(t.size(), kLimit) << t;
  EXPECT_NE(t.find("# visalan: GPIB-VXI0"), std::string::npos) << t;
  size_t ends = 0;
  for (size_t at = t.find("reached its limit"); at != std::string::npos; at = t.find("reached its limit", at + 1)) ++ends;
  EXPECT_EQ(ends, 1u) << t;
}

}  // namespace
