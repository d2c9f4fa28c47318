// vxm_error_message: a text for every status the driver can return, the hexadecimal
// value for any other, and never more than 256 bytes.
#include <cstring>
#include "platform/vxm/messages.h"
#include "tests/platform/vxm/driver_fixture.h"

namespace {

TEST(Messages, EveryTableEntryIsAShortTextThatTheFunctionGives) {
  size_t count = 0;
  const vxm::StatusMessage *table = vxm::StatusMessages(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    ViChar text[256 + 8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(vxm_error_message(VI_NULL, table[i].status, text), VI_SUCCESS);
    size_t length = strnlen(text, 256);
    EXPECT_GT(length, 0u) << std::hex << table[i].status;
    EXPECT_LT(length, 256u) << std::hex << table[i].status;
    EXPECT_STREQ(text, table[i].text);
    for (size_t j = i + 1; j < count; ++j)
      EXPECT_NE(table[i].status, table[j].status) << "twice: " << std::hex << table[i].status;
  }
}

TEST(Messages, EveryStatusTheDriverReturnsHasItsOwnText) {
  const ViStatus statuses[] = {
      VXM_ERROR_INSTRUMENT, VXM_WARN_RESET_FAILED, VXM_WARN_UNKNOWN_REVISION, VXM_WARN_OVERLOAD,
      VXM_WARN_NO_INSTRUMENT, VI_ERROR_PARAMETER1, VI_ERROR_PARAMETER2, VI_ERROR_PARAMETER3,
      VI_ERROR_PARAMETER4, VI_ERROR_FAIL_ID_QUERY, VI_ERROR_INV_RESPONSE, VI_WARN_UNKNOWN_STATUS,
      // What VISA can pass up through the driver's calls.
      VI_ERROR_SYSTEM_ERROR, VI_ERROR_INV_OBJECT, VI_ERROR_RSRC_LOCKED, VI_ERROR_RSRC_NFOUND,
      VI_ERROR_INV_RSRC_NAME, VI_ERROR_INV_ACC_MODE, VI_ERROR_TMO, VI_ERROR_NSUP_ATTR,
      VI_ERROR_NSUP_ATTR_STATE, VI_ERROR_ATTR_READONLY, VI_ERROR_INV_SETUP, VI_ERROR_ALLOC,
      VI_ERROR_IO, VI_ERROR_NSUP_OPER, VI_ERROR_RSRC_BUSY, VI_ERROR_INV_PARAMETER,
      VI_ERROR_LIBRARY_NFOUND, VI_ERROR_INV_EXPR,
  };
  for (ViStatus status : statuses) {
    ViChar text[256];
    EXPECT_EQ(vxm_error_message(VI_NULL, status, text), VI_SUCCESS) << std::hex << status;
    EXPECT_EQ(std::string(text).find("0x"), std::string::npos) << text;
  }
}

TEST(Messages, UnknownCodeGivesItsHexadecimalValue) {
  ViChar text[256];
  EXPECT_EQ(vxm_error_message(VI_NULL, (ViStatus)0xBFFC0999, text), VI_WARN_UNKNOWN_STATUS);
  EXPECT_STREQ(text, "Неизвестный код состояния 0xBFFC0999");
  EXPECT_EQ(vxm_error_message(77, 0x12, text), VI_WARN_UNKNOWN_STATUS);
  EXPECT_STREQ(text, "Неизвестный код состояния 0x00000012");
}

TEST(Messages, TextsAreWindows1251) {
  ViChar text[256];
  vxm_error_message(VI_NULL, VI_ERROR_TMO, text);
  // "И" is one byte, 0xC8, in Windows-1251.
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xC8);
}

TEST(Messages, LongInstrumentAnswerIsCutWithinTheBuffer) {
  ViSession vi = VI_NULL;
  ASSERT_EQ(vxm_init(station::OTHER_MODEL, VI_TRUE, VI_TRUE, &vi), VI_ERROR_FAIL_ID_QUERY);
  ViChar text[256 + 8];
  std::memset(text, 'x', sizeof text);
  vxm_error_message(vi, VI_ERROR_FAIL_ID_QUERY, text);
  EXPECT_LT(strnlen(text, sizeof text), 256u);
}

}  // namespace
