// A VISA library that misbehaves beneath the driver: what it gives is refused with a
// status, never taken for a working session.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/platform/vxm/fake_visa.h"

namespace {

TEST(VisaFaults, ASessionZeroFromASuccessfulOpenIsAFailedOpen) {
  fakevisa::Reset();
  fakevisa::OpenAs(VI_NULL);
  ViSession vi = 12345;
  EXPECT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_TRUE(fakevisa::Sent().empty()) << "nothing is sent to a session that does not exist";
  // The next good open gets a session of its own, untouched by the failed one.
  fakevisa::Reset();
  ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  EXPECT_NE(vi, VI_NULL);
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

// Each entry point that calls VISA, on a session opened without the identity query so that
// vxm_revision_query asks for it. vxm_error_message calls no VISA.
struct EntryPoint {
  const char *name;
  std::function<ViStatus(ViSession)> call;
};

const EntryPoint ENTRY_POINTS[] = {
    {"vxm_close", [](ViSession vi) { return vxm_close(vi); }},
    {"vxm_reset", [](ViSession vi) { return vxm_reset(vi); }},
    {"vxm_self_test", [](ViSession vi) { ViInt16 code; ViChar text[256]; return vxm_self_test(vi, &code, text); }},
    {"vxm_revision_query", [](ViSession vi) { ViChar d[256], i[256]; return vxm_revision_query(vi, d, i); }},
    {"vxm_configure", [](ViSession vi) { return vxm_configure(vi, VXM_FUNC_RES); }},
    {"vxm_conf_Q", [](ViSession vi) { ViInt16 f, a; ViReal64 r; return vxm_conf_Q(vi, &f, &a, &r); }},
    {"vxm_voltDcRang", [](ViSession vi) { return vxm_voltDcRang(vi, 0, 10.0); }},
    {"vxm_currDcRang", [](ViSession vi) { return vxm_currDcRang(vi, 1, 0.0); }},
    {"vxm_resRang", [](ViSession vi) { return vxm_resRang(vi, 0, 1e3); }},
    {"vxm_fresRang", [](ViSession vi) { return vxm_fresRang(vi, 1, 0.0); }},
    {"vxm_calZeroAuto", [](ViSession vi) { return vxm_calZeroAuto(vi, 1); }},
    {"vxm_inpImpAuto", [](ViSession vi) { return vxm_inpImpAuto(vi, 0); }},
    {"vxm_calZeroAuto_Q", [](ViSession vi) { ViInt16 s; return vxm_calZeroAuto_Q(vi, &s); }},
    {"vxm_inpImpAuto_Q", [](ViSession vi) { ViInt16 s; return vxm_inpImpAuto_Q(vi, &s); }},
    {"vxm_read_Q", [](ViSession vi) { ViInt32 o; ViReal64 r; return vxm_read_Q(vi, &o, &r); }},
};

const std::vector<std::string> EVERY_CALL = {"viOpenDefaultRM", "viOpen", "viClose", "viSetAttribute",
                                             "viWrite", "viRead", "viClear"};

struct Thrown {
  std::exception_ptr exception;
  ViStatus status;
};

std::vector<Thrown> Exceptions() {
  return {{std::make_exception_ptr(std::bad_alloc()), VI_ERROR_ALLOC},
          {std::make_exception_ptr(std::runtime_error("lost")), VI_ERROR_SYSTEM_ERROR},
          {std::make_exception_ptr(42), VI_ERROR_SYSTEM_ERROR}};
}

TEST(VisaFaults, AnExceptionFromVisaBecomesAStatusAtEveryEntryPoint) {
  for (const Thrown &thrown : Exceptions()) {
    for (const EntryPoint &entry : ENTRY_POINTS) {
      fakevisa::Reset();
      ViSession vi = VI_NULL;
      ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
      fakevisa::ThrowFrom(EVERY_CALL, thrown.exception);
      EXPECT_EQ(entry.call(vi), thrown.status) << entry.name;
      fakevisa::Reset();
      vxm_close(vi);
    }
    fakevisa::Reset();
    fakevisa::ThrowFrom(EVERY_CALL, thrown.exception);
    ViSession vi = 12345;
    EXPECT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), thrown.status);
    EXPECT_EQ(vi, VI_NULL);
  }
}

// A session whose setting-up threw is abandoned as any failed one: closed for VISA and for
// the driver, and the next open works.
TEST(VisaFaults, AnInitThatThrowsClosesItsSession) {
  fakevisa::Reset();
  fakevisa::ThrowFrom({"viWrite"}, std::make_exception_ptr(std::bad_alloc()));
  ViSession vi = VI_NULL;
  EXPECT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_ERROR_ALLOC);
  EXPECT_FALSE(fakevisa::IsOpen());
  EXPECT_EQ(vxm_reset(vi), VI_ERROR_INV_OBJECT);
  fakevisa::Reset();
  ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  ViInt32 overloaded;
  ViReal64 reading;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

}  // namespace
