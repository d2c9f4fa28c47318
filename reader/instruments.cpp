// The supported multimeters as the panel's discovery finds them: --list, and the choice of
// the only one when no RESOURCE is given.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shared/shared.h"
#include "instrument/discovery.h"
#include "instrument/instrument.h"
#include "platform/visa/visa.h"
#include "reader/reader.h"

namespace {

// Runs discovery; returns the number of supported multimeters, or -1 after a message.
int32_t Discover(void) {
  int32_t found = FindVISAinstruments();
  vi = 0;  // discovery leaves the last examined (closed) VISA session there
  if (rsrcCount > DISCOVERY_MATCH_LIMIT)
    Complain("VISA сообщает о " + std::to_string(rsrcCount) + " ресурсах; просмотрены первые " +
             std::to_string(DISCOVERY_MATCH_LIMIT));
  if (found < 0 && found != VI_ERROR_RSRC_NFOUND) {
    ComplainStatus("поиск приборов VISA не удался", 0, found);
    return -1;
  }
  if (found <= 0) {
    Complain("поддерживаемые мультиметры не найдены");
    return -1;
  }
  return found;
}

std::string Line(const InstrInfo &r) {
  return std::string(r.rsrcName) + "\t" + std::to_string(r.slot) + "\t" +
         std::to_string(r.mainframeLA) + "\t" + std::to_string(r.logicalAddr) + "\t" +
         std::to_string(r.modelCode) + "\t" + Utf8FromCp1251(InstrumentTitle(r.modelCode)) + "\n";
}

const char LIST_HEADER[] = "descriptor\tslot\tmainframe\tla\tmodel\ttitle\n";

}  // namespace

int ListInstruments(void) {
  int32_t found = Discover();
  if (found < 0) return EXIT_INSTRUMENT;
  std::string text = LIST_HEADER;
  for (int32_t i = 0; i < found; ++i) text += Line(instrList[i]);
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_INSTRUMENT;
}

int ChooseInstrument(char desc[32]) {
  int32_t found = Discover();
  if (found < 0) return EXIT_INSTRUMENT;
  if (found > 1) {
    std::string text = "найдено мультиметров: " + std::to_string(found) +
                       "; укажите RESOURCE, один из них:\n" + LIST_HEADER;
    for (int32_t i = 0; i < found; ++i) text += Line(instrList[i]);
    text.pop_back();
    Complain(text);
    return EXIT_USAGE;
  }
  std::memcpy(desc, instrList[0].rsrcName, sizeof instrList[0].rsrcName);
  return EXIT_DONE;
}
