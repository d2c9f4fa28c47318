// The one table of the VXI-11 device errors and their VISA statuses.
#include "platform/visalan/lan_status.h"

namespace {

struct ErrorStatus {
  int32_t error;
  ViStatus status;
};

const ErrorStatus kTable[] = {
    {0, VI_SUCCESS},
    {1, VI_ERROR_INV_RSRC_NAME},  // syntax error: a device name the gateway cannot read
    {3, VI_ERROR_RSRC_NFOUND},    // device not accessible
    {4, VI_ERROR_INV_OBJECT},     // invalid link identifier
    {5, VI_ERROR_INV_PARAMETER},  // parameter error
    {6, VI_ERROR_NSUP_OPER},      // channel not established
    {8, VI_ERROR_NSUP_OPER},      // operation not supported
    {9, VI_ERROR_ALLOC},          // out of resources
    {11, VI_ERROR_RSRC_LOCKED},   // device locked by another link
    {12, VI_ERROR_SESN_NLOCKED},  // no lock held by this link
    {15, VI_ERROR_TMO},           // I/O timeout
    {17, VI_ERROR_IO},            // I/O error
    {21, VI_ERROR_RSRC_NFOUND},   // invalid address
    {23, VI_ERROR_ABORT},         // abort
    {29, VI_ERROR_NSUP_OPER},     // channel already established
};

}  // namespace

ViStatus lan_status_of(int32_t vxi11_error) {
  for (const ErrorStatus &e : kTable)
    if (e.error == vxi11_error) return e.status;
  return VI_ERROR_IO;
}
