// dmm-read: readings of a supported multimeter from the command line, headless, through
// the driver and VISA as the panel uses them. See data/dmm-read.1.
#include <clocale>
#include <cstring>

#include "reader/reader.h"

namespace {

// The step that ends a start that failed or was stopped: what was prepared for the run is
// removed again.
int Abandon(int code) {
  DiscardOutput();
  DiscardPlot();
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  // A stop that comes while the run is prepared ends it before it starts, leaving nothing.
  CatchStops();
  GuardStandardFds();
  // The user's locale for the system's own texts (strerror); every number dmm-read writes
  // or reads is converted in the C locale whatever it is.
  std::setlocale(LC_ALL, "");
  bool helped = false;
  int code = ParseOptions(argc, argv, &helped);
  if (code != EXIT_DONE || helped) return code;
  if (options.list) return ListInstruments();

  // What the command line names is checked before the instrument is touched.
  if ((code = OpenOutput()) != EXIT_DONE) return code;
  if ((code = PreparePlot()) != EXIT_DONE) return Abandon(code);
  static char chosen[32];
  if (options.resource == nullptr) {
    if ((code = ChooseInstrument(chosen)) != EXIT_DONE) return Abandon(code);
    options.resource = chosen;
  }
  if (stopRequested) return Abandon(EXIT_DONE);
  if ((code = OpenInstrument(options.resource)) != EXIT_DONE) return Abandon(code);

  code = TakeReadings();
  int closed = CloseOutput();
  int plotted = FinishPlot();
  if (code == EXIT_DONE) code = closed;
  if (code == EXIT_DONE) code = plotted;
  return code;
}
