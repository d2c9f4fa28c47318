// vxm_init's outcomes: no session, an error with a closed session, a failed reset with a
// closed session, a warning with a usable session, and success.
#include <cstring>
#include "tests/platform/vxm/driver_fixture.h"

namespace {

// A session the driver closed is gone for VISA too.
void ExpectClosedForVisa(ViSession vi) {
  ViUInt32 timeout = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
}

TEST(Init, OpensAndIdentifiesASupportedInstrument) {
  for (const char *descriptor : {station::GOOD, station::BK9}) {
    ViSession vi = OpenSession(descriptor);
    ViUInt32 timeout = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 2000u);
    EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
    ExpectClosedForVisa(vi);
  }
}

TEST(Init, OpenFailureGivesNoSession) {
  ViSession vi = 12345;
  EXPECT_EQ(vxm_init(station::OPEN_FAULT, VI_TRUE, VI_TRUE, &vi), VI_ERROR_RSRC_BUSY);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_EQ(vxm_init("VXI7::99::INSTR", VI_TRUE, VI_TRUE, &vi), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(vi, VI_NULL);
}

TEST(Init, AnotherModelIsAnErrorWithAClosedSession) {
  ViSession vi = VI_NULL;
  EXPECT_EQ(vxm_init(station::OTHER_MODEL, VI_TRUE, VI_TRUE, &vi), VI_ERROR_FAIL_ID_QUERY);
  ASSERT_NE(vi, VI_NULL);
  ExpectClosedForVisa(vi);
  EXPECT_EQ(vxm_reset(vi), VI_ERROR_INV_OBJECT);
  // The message still explains the failure, with what the instrument answered.
  std::string text = Message(vi, VI_ERROR_FAIL_ID_QUERY);
  EXPECT_NE(text.find("Прибор не опознан"), std::string::npos) << text;
  EXPECT_NE(text.find("XR-7"), std::string::npos) << text;
}

TEST(Init, WithoutIdQueryAnotherModelOpens) {
  ViSession vi = VI_NULL;
  EXPECT_EQ(vxm_init(station::OTHER_MODEL, VI_FALSE, VI_TRUE, &vi), VI_SUCCESS);
  ASSERT_NE(vi, VI_NULL);
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

TEST(Init, FailedResetIsTheFirstWarningWithAClosedSession) {
  for (const char *descriptor : {station::RESET_ERROR, station::RESET_TIMEOUT}) {
    ViSession vi = VI_NULL;
    EXPECT_EQ(vxm_init(descriptor, VI_TRUE, VI_TRUE, &vi), VXM_WARN_RESET_FAILED) << descriptor;
    ASSERT_NE(vi, VI_NULL);
    ExpectClosedForVisa(vi);
    EXPECT_EQ(vxm_close(vi), VI_ERROR_INV_OBJECT);
    std::string text = Message(vi, VXM_WARN_RESET_FAILED);
    EXPECT_NE(text.find("сброс не выполнен"), std::string::npos) << text;
  }
  // The instrument's own error text tells why.
  ViSession vi = VI_NULL;
  vxm_init(station::RESET_ERROR, VI_TRUE, VI_TRUE, &vi);
  EXPECT_NE(Message(vi, VXM_WARN_RESET_FAILED).find("-310"), std::string::npos);
}

TEST(Init, WithoutResetTheFailingResetIsNotSent) {
  ViSession vi = VI_NULL;
  EXPECT_EQ(vxm_init(station::RESET_ERROR, VI_TRUE, VI_FALSE, &vi), VI_SUCCESS);
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

TEST(Init, UnknownFirmwareIsAWarningWithAUsableSession) {
  ViSession vi = VI_NULL;
  EXPECT_EQ(vxm_init(station::NEW_FIRMWARE, VI_TRUE, VI_TRUE, &vi), VXM_WARN_UNKNOWN_REVISION);
  ASSERT_NE(vi, VI_NULL);
  EXPECT_NE(Message(vi, VXM_WARN_UNKNOWN_REVISION).find("9.9"), std::string::npos);
  ViInt32 overloaded = -1;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  ViChar driver[256], instrument[256];
  EXPECT_EQ(vxm_revision_query(vi, driver, instrument), VI_SUCCESS);
  EXPECT_STREQ(instrument, "9.9");
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

TEST(Init, ManyFailedInitsLeakNoSession) {
  // More failures than the driver's session table holds: every one was released.
  for (int i = 0; i < 100; ++i) {
    ViSession vi = VI_NULL;
    ASSERT_EQ(vxm_init(station::OTHER_MODEL, VI_TRUE, VI_TRUE, &vi), VI_ERROR_FAIL_ID_QUERY);
  }
  ViSession vi = OpenSession(station::GOOD);
  EXPECT_EQ(vxm_close(vi), VI_SUCCESS);
}

}  // namespace
