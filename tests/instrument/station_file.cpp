// Station files for the tests, in the simulator's YAML form.
#include "tests/instrument/station_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

void UseStation(const std::string &name, const std::vector<StationResource> &resources) {
  std::string path = ::testing::TempDir() + "station-" + name + "-" + std::to_string(getpid()) +
                     ".yaml";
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
