// Test-only operator linked into a copy of the program: once the run-time starts, a timer
// waits for the selection panel, chooses the second instrument, checks that the main panel
// names it, and exits through the Close button. Any failed check ends the process with 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "tests/app/script.h"
#include "tests/support/operator.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

using script::Check;

enum class Step { AwaitSelection, AwaitSession, Done };
Step step = Step::AwaitSelection;

void ChooseSecond() {
  int count = op::ListItemCount(selectPanel, si::LIST);
  Check(count == 2, "SI lists the two multimeters of the default station");
  for (int i = 0; i < count; ++i)
    std::printf("  item %d: \"%s\"\n", i, op::ShownListItem(selectPanel, si::LIST, i).c_str());
  op::SetListCheck(selectPanel, si::LIST, 0, false);
  op::SetListCheck(selectPanel, si::LIST, 1, true);
  op::Click(selectPanel, si::OK);
}

void CheckSession() {
  Check(!op::PanelShown(selectPanel), "SI is hidden after the choice");
  Check(vi != 0, "a driver session is open");
  Check(curInstr == &instrList[1], "the second record was chosen");
  const char *title = InstrumentTitle(instrList[1].modelCode);
  Check(title != nullptr && op::PanelTitle(mainPanel) == title, "the title of MP names it");
  Check(op::ShownText(mainPanel, mp::INSTRNAME) == title, "INSTRNAME names it");
  std::printf("chosen: %s, model %u\n", instrList[1].rsrcName, unsigned{instrList[1].modelCode});
  op::Click(mainPanel, mp::Close);
}

void Tick() {
  switch (step) {
    case Step::AwaitSelection:
      if (selectPanel > 0 && op::PanelShown(selectPanel)) {
        ChooseSecond();
        step = Step::AwaitSession;
      }
      break;
    case Step::AwaitSession:
      CheckSession();
      step = Step::Done;
      break;
    case Step::Done:
      break;
  }
}

void StartScript() {
  script::Start("scripted operator", Tick);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartScript)
