// The loader on a machine with a system VISA library (a stand-in found through the library
// path): it is chosen when nothing is set, but a station file or a named library wins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/visa/visa.h"
#include "tests/support/scratch_file.h"

namespace {

constexpr ViSession kSystemMark = 0x4242;

void environment(const char *library, const char *station) {
  if (library) setenv("DMM_VISA_LIBRARY", library, 1);
  else unsetenv("DMM_VISA_LIBRARY");
  if (station) setenv("DMM_STATION", station, 1);
  else unsetenv("DMM_STATION");
}

bool opened_system_library() {
  ViSession rm = VI_NULL;
  return viOpenDefaultRM(&rm) == VI_SUCCESS && rm == kSystemMark;
}

TEST(VisaLoaderWithSystemVisa, ChoosesTheSystemLibraryOnlyWhenNothingIsSet) {
  const char *path = std::getenv("LD_LIBRARY_PATH");
  if (path == nullptr || std::string(path).find("system-visa") == std::string::npos)
    GTEST_SKIP() << "needs the stand-in system library on LD_LIBRARY_PATH, as CTest sets it";
  EXPECT_EXIT(
      {
        environment(nullptr, nullptr);
        // It has none of the optional functions, which then are not supported.
        ViUInt16 stb;
        std::exit(opened_system_library() && viLock(kSystemMark, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr) == VI_ERROR_NSUP_OPER &&
                          viReadSTB(kSystemMark, &stb) == VI_ERROR_NSUP_OPER
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "^$");

  std::string station = scratch::write_file("sys.yaml", "resources: []\n");
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        ViSession rm = VI_NULL;
        std::exit(viOpenDefaultRM(&rm) == VI_SUCCESS && rm != kSystemMark ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(
      {
        environment(VISASIM_PATH, nullptr);
        ViSession rm = VI_NULL;
        std::exit(viOpenDefaultRM(&rm) == VI_SUCCESS && rm != kSystemMark ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
