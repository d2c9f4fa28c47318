// What an exception becomes at a C boundary, which none may cross: the VISA status that each
// exported function of the loader, the simulator and the driver returns for it.
#pragma once
#include <new>

#include "platform/visa/visa.h"

namespace caught {

// The status of the exception being handled; called only inside a handler.
inline ViStatus Status() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc &) {
    return VI_ERROR_ALLOC;
  } catch (...) {
    return VI_ERROR_SYSTEM_ERROR;
  }
}

// Runs body, giving the status of whatever it throws instead.
template <typename Body>
ViStatus Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return Status();
  }
}

}  // namespace caught
