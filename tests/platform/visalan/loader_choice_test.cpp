// The VISA loader takes the LAN library when DMM_VXI11 is set: after DMM_VISA_LIBRARY, before
// DMM_STATION. Each case runs in a child process, since the loader chooses once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

TEST(LoaderChoice, TheLanLibrarysInstrumentsComeThroughTheLoaderAndItsTrace) {
  // The child runs this test again up to its death statement, with a gateway of its own: a
  // child forked beside the gateway's threads cannot end cleanly under the sanitizers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeGateway gw;
  gw.dlist = kDeviceList;
  gw.linkable = {"gpib0,9"};
  ASSERT_TRUE(gw.Start());
  const std::string trace = TEST_OUTPUT_DIR "/loader-choice-trace.log";
  std::remove(trace.c_str());
  const std::string modules = module_name(gw.port);
  EXPECT_EXIT(
      {
        environment(nullptr, modules.c_str(), nullptr);
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        std::exit(first_resource() == "GPIB-VXI0::0::INSTR" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("/libvisalan.so\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("): 5 devices"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("viFindRsrc rm="), std::string::npos) << text.str();
  std::remove(trace.c_str());
}

TEST(LoaderChoice, TheLanLibrarysNotesShareTheLoadersTraceAndItsLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeGateway gw;
  gw.dlist = kDeviceList;
  gw.linkable = {"gpib0,9"};
  ASSERT_TRUE(gw.Start());
  const std::string trace = TEST_OUTPUT_DIR "/loader-limit-trace.log";
  std::remove(trace.c_str());
  const std::string modules = module_name(gw.port);
  constexpr size_t kLimit = 1000;  // the calls alone fill it, and so do the notes alone
  EXPECT_EXIT(
      {
        environment(nullptr, modules.c_str(), nullptr);
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        setenv("DMM_VISA_TRACE_LIMIT", std::to_string(kLimit).c_str(), 1);
        for (int i = 0; i < 20; ++i) first_resource();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  const std::string t = text.str();
  EXPECT_LE(t.size(), kLimit) << t;
  EXPECT_NE(t.find("# visalan: GPIB-VXI0"), std::string::npos) << t;
  size_t ends = 0;
  for (size_t at = t.find("reached its limit"); at != std::string::npos; at = t.find("reached its limit", at + 1)) ++ends;
  EXPECT_EQ(ends, 1u) << t;
  std::remove(trace.c_str());
}

}  // namespace
