// The 24 callbacks of the definition, defined for the toolkit's tests: each call is logged.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace cb {

struct Call {
  std::string name;
  int panelOrBar;
  int controlOrItem;
  int event;       // control callbacks; -1 for menu callbacks
  int eventData1;  // control callbacks
  int panel;       // menu callbacks: the panel passed
};

std::vector<Call> &Calls();
void Clear();  // also drops the hook
// Runs inside every logged callback, after logging (for callbacks that act on the panel).
void OnCall(std::function<void(const Call &)> hook);
void Log(Call call);
// The callback functions by name, as the definition binds them.
void *Address(const std::string &name);

}  // namespace cb
