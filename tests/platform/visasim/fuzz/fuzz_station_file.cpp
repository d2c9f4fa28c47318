// Arbitrary bytes as a station file, read from a real file as DMM_STATION names it: the
// reader either builds a station or gives one line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/visasim/sim_station.h"

namespace {
std::string scratchFile;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The runner's scratch folder when it names one; the file goes when the run ends.
  const char *dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  scratchFile = std::string(dir) + "/fuzz-station-" + std::to_string(getpid()) + ".yaml";
  std::atexit([] { std::remove(scratchFile.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(scratchFile.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::fprintf(stderr, "fuzz_station_file: cannot write %s\n", scratchFile.c_str());
    std::exit(1);
  }
  SimStation st;
  std::string message;
  ViStatus s = sim_load_station(scratchFile, &st, &message);
  if (s != VI_SUCCESS && (message.empty() || message.find('\n') != std::string::npos)) std::abort();
  if (s == VI_SUCCESS && !message.empty()) std::abort();
  return 0;
}
