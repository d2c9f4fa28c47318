// The VISA statuses by name and with the standard's meaning, from the rows of statuses.h:
// for the loader's trace, the viStatusDesc of our VISA libraries and the status names of station files.
#pragma once
#include <string>
#include "platform/visa/visa.h"

const char *visa_status_name(ViStatus status);     // "VI_ERROR_TMO", or nullptr if unknown
const char *visa_status_meaning(ViStatus status);  // the standard's text, or nullptr if unknown
bool visa_status_by_name(const std::string &name, ViStatus *out);
// viStatusDesc's answer: the meaning (or that the status is unknown) in desc, of VI_FIND_BUFLEN
// bytes. No string is made of it, so a description is still given when nothing more can be allocated.
ViStatus visa_status_describe(ViStatus status, ViChar desc[]);
