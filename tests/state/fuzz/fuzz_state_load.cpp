// Fuzz target of the panel-state loader: arbitrary bytes as the file, loaded into the
// settings and onto the panel, then read back from the panel as a save would.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "measurement/measurement.h"
#include "state/state.h"
#include "tests/support/panels.h"
#include "ui/runtime.h"
#include "ui/toolkit.h"

namespace {
std::string scratchFile;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!StartRuntime(argc, *argv) || !LoadProgramPanels()) {
    std::fprintf(stderr, "fuzz_state_load: cannot start the toolkit or load the panels\n");
    std::exit(1);
  }
  // The runner's scratch folder when it names one; the file goes when the run ends.
  const char *dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  scratchFile = std::string(dir) + "/fuzz-state-" + std::to_string(getpid()) + ".st";
  std::atexit([] { std::remove(scratchFile.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(scratchFile.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  LoadStateFile(scratchFile.c_str());
  GetMPstate();
  StoreSettings(sSaveLoad);
  return 0;
}
