// Arbitrary bytes as everything the instrument answers: each line of the input is the
// answer to the next query (a line of the single byte 0x1B is silence), beneath the real
// driver. Every call must end with a status the driver can explain and out-values in range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/vxm/vxm.h"
#include "tests/platform/vxm/fake_visa.h"

namespace {

constexpr char SILENCE = 0x1B;

void Require(bool ok) {
  if (!ok) std::abort();
}

// The status has a text, which ends within the buffer.
void Explained(ViSession vi, ViStatus status) {
  ViChar message[256];
  std::memset(message, 0x55, sizeof message);
  Require(vxm_error_message(vi, status, message) == VI_SUCCESS);
  Require(std::memchr(message, '\0', sizeof message) != nullptr);
}

bool IsFunction(ViInt16 f) {
  return f == VXM_FUNC_OTHER || f == VXM_FUNC_FRES || f == VXM_FUNC_RES || f == VXM_FUNC_VDC ||
         f == VXM_FUNC_VAC || f == VXM_FUNC_IDC;
}

void TalkTo(ViSession vi) {
  ViInt16 function = 0, autoRange = 0, state = 0, code = 0;
  ViReal64 range = 0, reading = 0;
  ViInt32 overloaded = 0;
  ViChar text[256], revision[256];

  ViStatus st = vxm_conf_Q(vi, &function, &autoRange, &range);
  Explained(vi, st);
  Require(IsFunction(function) && (autoRange == 0 || autoRange == 1) && std::isfinite(range) && range >= 0);
  if (st < 0) Require(function == 0 && autoRange == 0 && range == 0);

  st = vxm_read_Q(vi, &overloaded, &reading);
  Explained(vi, st);
  Require((overloaded == 0 || overloaded == 1) && std::isfinite(reading) && std::fabs(reading) <= 9.9e37);
  Require((st == VXM_WARN_OVERLOAD) == (overloaded == 1));

  std::memset(text, 0x55, sizeof text);
  st = vxm_self_test(vi, &code, text);
  Explained(vi, st);
  Require(std::memchr(text, '\0', sizeof text) != nullptr);
  if (st < 0) Require(code == 0);

  for (ViStatus (*ask)(ViSession, ViInt16 *) : {vxm_calZeroAuto_Q, vxm_inpImpAuto_Q}) {
    st = ask(vi, &state);
    Explained(vi, st);
    Require(state == 0 || state == 1);
  }
  std::memset(revision, 0x55, sizeof revision);
  st = vxm_revision_query(vi, text, revision);
  Explained(vi, st);
  Require(std::memchr(revision, '\0', sizeof revision) != nullptr);
  Explained(vi, vxm_configure(vi, VXM_FUNC_RES));
  Explained(vi, vxm_resRang(vi, 0, 1000.0));
  Explained(vi, vxm_calZeroAuto(vi, 1));
  Explained(vi, vxm_reset(vi));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t next = 0;
  fakevisa::Reset();
  fakevisa::AnswerWith([&](const std::string &) {
    if (next >= input.size()) return fakevisa::Silence();
    size_t end = input.find('\n', next);
    end = end == std::string::npos ? input.size() : end + 1;
    std::string answer = input.substr(next, end - next);
    next = end;
    if (answer == std::string(1, SILENCE) + "\n" || answer == std::string(1, SILENCE)) return fakevisa::Silence();
    return fakevisa::Answer{answer};
  });
  ViSession vi = VI_NULL;
  ViStatus st = vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi);
  Explained(vi, st);
  if (st < 0 || st == VXM_WARN_RESET_FAILED) return 0;
  TalkTo(vi);
  Require(vxm_close(vi) == VI_SUCCESS);
  return 0;
}
