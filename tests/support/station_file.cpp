// Station files for the tests, in the simulator's YAML form.
#include "tests/support/station_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

void UseStation(const std::string &name, const std::vector<StationResource> &resources) {
  // Named for the test, so that tests running side by side never share a file; the
  // scenario's own process writes the same file again before it reads it.
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string path = std::string(DMM_STATION_DIR) + "/" + test->test_suite_name() + "." +
                     test->name() + "." + name + ".yaml";
  std::ofstream out(path, std::ios::trunc);
  out << "resources:\n";
  if (resources.empty()) out << "  []\n";
  for (const StationResource &r : resources) {
    out << "  - descriptor: \"" << r.descriptor << "\"\n"
        << "    slot: " << r.slot << "\n"
        << "    mainframe_la: " << r.mainframeLA << "\n"
        << "    la: " << r.la << "\n"
        << "    model_code: " << r.modelCode << "\n";
    if (!r.extra.empty()) out << r.extra;
  }
  out.close();
  ASSERT_TRUE(out) << "cannot write " << path;
  setenv("DMM_STATION", path.c_str(), 1);
  unsetenv("DMM_VISA_LIBRARY");
}
