// VISA statuses by name and with the standard's meaning: the rows of statuses.h.
#include "platform/visa/status_names.h"

#include <cstdio>

#include "platform/visa/statuses.h"

namespace {

struct StatusInfo {
  ViStatus value;
  const char *name;
  const char *text;
};
const StatusInfo kStatuses[] = {
#define X(constant, meaning, driverText) {constant, #constant, meaning},
    VISA_STATUSES(X)
#undef X
};

const StatusInfo *find(ViStatus s) {
  for (const StatusInfo &i : kStatuses)
    if (i.value == s) return &i;
  return nullptr;
}

}  // namespace

const char *visa_status_name(ViStatus s) {
  const StatusInfo *i = find(s);
  return i ? i->name : nullptr;
}

const char *visa_status_meaning(ViStatus s) {
  const StatusInfo *i = find(s);
  return i ? i->text : nullptr;
}

bool visa_status_by_name(const std::string &name, ViStatus *out) {
  for (const StatusInfo &i : kStatuses)
    if (name == i.name) {
      *out = i.value;
      return true;
    }
  return false;
}

ViStatus visa_status_describe(ViStatus status, ViChar desc[]) {
  if (desc == nullptr) return VI_ERROR_USER_BUF;
  if (const char *text = visa_status_meaning(status)) {
    std::snprintf(desc, VI_FIND_BUFLEN, "%s", text);
    return VI_SUCCESS;
  }
  std::snprintf(desc, VI_FIND_BUFLEN, "Unknown status value 0x%08X.", (unsigned)status);
  return VI_WARN_UNKNOWN_STATUS;
}
