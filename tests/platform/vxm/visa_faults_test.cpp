// A VISA library that misbehaves beneath the driver: what it gives is refused with a
// status, never taken for a working session.
#include <gtest/gtest.h>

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

}  // namespace
