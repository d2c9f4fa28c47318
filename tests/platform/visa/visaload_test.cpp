// The loader picks its VISA library once per process, so every case runs in a child
// process of its own, with the environment it sets up there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/visa/visa.h"
#include "tests/support/scratch_file.h"

namespace {

// The number of resources a search for every descriptor finds, or the failing status.
long count_resources() {
  ViSession rm;
  ViStatus st = viOpenDefaultRM(&rm);
  if (st != VI_SUCCESS) return st;
  ViFindList list;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];
  st = viFindRsrc(rm, "?*", &list, &count, desc);
  viClose(rm);
  return st == VI_SUCCESS ? (long)count : st;
}

void environment(const char *library, const char *station) {
  if (library) setenv("DMM_VISA_LIBRARY", library, 1);
  else unsetenv("DMM_VISA_LIBRARY");
  if (station) setenv("DMM_STATION", station, 1);
  else unsetenv("DMM_STATION");
}

std::string one_resource_station() {
  return scratch::write_file("one.yaml", "resources: [{descriptor: VXI3::9::INSTR, slot: 1, mainframe_la: 0, "
                                         "la: 9, model_code: 324, device: dmm}]\n");
}

bool system_visa_present() {
  for (const char *name : {"libvisa.so", "libvisa.so.7", "libiovisa.so", "librsvisa.so",
                           "/usr/local/vxipnp/linux/bin/libvisa.so"})
    if (void *h = dlopen(name, RTLD_LAZY | RTLD_LOCAL)) {
      dlclose(h);
      return true;
    }
  return false;
}

TEST(VisaLoader, ANamedLibraryThatCannotBeLoadedIsReportedOnceAndNothingWorks) {
  EXPECT_EXIT(
      {
        environment("/nonexistent/libnovisa.so", nullptr);
        ViSession rm = 7;
        ViStatus a = viOpenDefaultRM(&rm);
        ViStatus b = viOpenDefaultRM(&rm);
        ViStatus c = viFindRsrc(1, "?*", nullptr, nullptr, nullptr);
        std::exit(a == VI_ERROR_LIBRARY_NFOUND && b == a && rm == VI_NULL && c == VI_ERROR_INV_OBJECT ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^visaload: cannot load the VISA library /nonexistent/libnovisa.so: [^\n]*\n$");
}

TEST(VisaLoader, ANamedLibraryWithoutTheVisaFunctionsIsRefused) {
  EXPECT_EXIT(
      {
        environment("libm.so.6", nullptr);
        ViSession rm;
        std::exit(viOpenDefaultRM(&rm) == VI_ERROR_LIBRARY_NFOUND ? 0 : 1);
      },
      testing::ExitedWithCode(0), "visaload: the VISA library libm.so.6 lacks viOpenDefaultRM");
}

TEST(VisaLoader, TheNamedLibraryComesBeforeTheStation) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment("/nonexistent/libnovisa.so", station.c_str());
        std::exit(count_resources() == VI_ERROR_LIBRARY_NFOUND ? 0 : 1);
      },
      testing::ExitedWithCode(0), "libnovisa.so");
  EXPECT_EXIT(
      {
        environment(VISASIM_PATH, station.c_str());
        std::exit(count_resources() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(VisaLoader, AStationFileSelectsTheBundledSimulatorWithThatStation) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        std::exit(count_resources() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// A lock taken through the loader keeps a second session away from the status byte.
bool locks_and_status_byte_work() {
  ViSession rm, a, b;
  ViUInt16 stb = 99;
  return viOpenDefaultRM(&rm) == VI_SUCCESS && viOpen(rm, "VXI3::9::INSTR", VI_NO_LOCK, 0, &a) == VI_SUCCESS &&
         viOpen(rm, "VXI3::9::INSTR", VI_NO_LOCK, 0, &b) == VI_SUCCESS &&
         viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr) == VI_SUCCESS && viReadSTB(b, &stb) == VI_ERROR_RSRC_LOCKED &&
         viUnlock(a) == VI_SUCCESS && viReadSTB(b, &stb) == VI_SUCCESS && stb == 0 &&
         viAssertTrigger(b, VI_TRIG_PROT_DEFAULT) == VI_SUCCESS && viFlush(b, VI_WRITE_BUF) == VI_SUCCESS;
}

TEST(VisaLoader, ForwardsTheOptionalFunctionsToALibraryThatHasThem) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        std::exit(locks_and_status_byte_work() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(VisaLoader, WithoutSettingsOrSystemVisaTheBuiltInStationIsUsed) {
  if (system_visa_present()) GTEST_SKIP() << "a system VISA library is installed here";
  EXPECT_EXIT(
      {
        environment(nullptr, nullptr);
        std::exit(count_resources() == 4 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(VisaLoader, StatusTextsComeFromTheLoadedLibraryOrSayNoneIsLoaded) {
  EXPECT_EXIT(
      {
        environment("/nonexistent/libnovisa.so", nullptr);
        char desc[VI_FIND_BUFLEN] = "";
        ViStatus st = viStatusDesc(VI_NULL, VI_ERROR_TMO, desc);
        std::exit(st == VI_ERROR_LIBRARY_NFOUND && desc[0] != '\0' ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        environment(nullptr, one_resource_station().c_str());
        char desc[VI_FIND_BUFLEN] = "";
        ViStatus st = viStatusDesc(VI_NULL, VI_ERROR_TMO, desc);
        std::exit(st == VI_SUCCESS && std::string(desc).find("Timeout") != std::string::npos ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
