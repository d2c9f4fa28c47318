// Instrument errors and timeouts, from the nth call of a command, reach the caller as
// statuses with texts that say what happened, and the session goes on working.
#include "tests/platform/vxm/driver_fixture.h"

namespace {

using Faults = Session;

TEST_F(Faults, QueryTimeoutFromItsThirdCall) {
  Open(station::READ_TIMEOUT);
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  reading = 5;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_ERROR_TMO);
  EXPECT_EQ(reading, 0.0);
  EXPECT_EQ(Message(vi, VI_ERROR_TMO), "Истекло время ожидания ответа прибора");
  // Once only: the instrument answers again, and its other queries were not disturbed.
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_NEAR(reading, GOOD_DC_VOLTS, 1e-3);
  ViInt16 function = 0, autoRange = 0;
  ViReal64 range = 0;
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_VDC);
}

TEST_F(Faults, QueryTimeoutForGood) {
  Open(station::CONFQ_TIMEOUT);
  ViInt16 function = 9, autoRange = 9;
  ViReal64 range = 9;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_ERROR_TMO);
    EXPECT_EQ(function, 0);
    EXPECT_EQ(autoRange, 0);
    EXPECT_EQ(range, 0.0);
  }
  ViInt16 state = -1;
  EXPECT_EQ(vxm_calZeroAuto_Q(vi, &state), VI_SUCCESS);
}

TEST_F(Faults, QueryErrorIsTheInstrumentsError) {
  Open(station::READ_ERROR);
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(vi, VXM_ERROR_INSTRUMENT), "Ошибка прибора: -230,\"Data corrupt or stale\"");
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
}

TEST_F(Faults, SettingErrorFromItsSecondCallForGood) {
  Open(station::CONF_ERROR);
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_VDC), VI_SUCCESS);
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_VDC), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(vi, VXM_ERROR_INSTRUMENT), "Ошибка прибора: -221,\"Settings conflict\"");
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_VDC), VXM_ERROR_INSTRUMENT);
  // The error queue was emptied: the next setting is judged on its own.
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);
  EXPECT_EQ(vxm_calZeroAuto(vi, 1), VI_SUCCESS);
}

TEST_F(Faults, SettingThatHangsIsATimeoutAndTheInstrumentRecovers) {
  Open(station::SETTING_TIMEOUT);
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_ERROR_TMO);
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);
  ViInt16 function = 0, autoRange = 0;
  ViReal64 range = 0;
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_RES);
}

TEST_F(Faults, RangeErrorFailsTheRangeCall) {
  Open(station::RANGE_ERROR);
  EXPECT_EQ(vxm_voltDcRang(vi, 0, 10.0), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(vi, VXM_ERROR_INSTRUMENT), "Ошибка прибора: -222,\"Data out of range\"");
  EXPECT_EQ(vxm_voltDcRang(vi, 1, 10.0), VI_SUCCESS);
}

TEST_F(Faults, InstrumentErrorTextBelongsToItsSession) {
  Open(station::CONF_ERROR);
  vxm_configure(vi, VXM_FUNC_VDC);
  ASSERT_EQ(vxm_configure(vi, VXM_FUNC_VDC), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(VI_NULL, VXM_ERROR_INSTRUMENT), "Ошибка прибора");
  // Another status of the same session does not borrow the instrument's text.
  EXPECT_EQ(Message(vi, VI_ERROR_TMO), "Истекло время ожидания ответа прибора");
}

// The reset's error stays with the reset although its check timed out: the function change
// after it is judged on its own.
TEST_F(Faults, AResetWhoseErrorCheckTimesOutKeepsItsErrorToItself) {
  Open(station::RESET_CHECK_TIMEOUT);
  EXPECT_EQ(vxm_reset(vi), VXM_ERROR_INSTRUMENT);
  EXPECT_EQ(Message(vi, VXM_ERROR_INSTRUMENT), "Ошибка прибора: -222,\"Data out of range\"");
  EXPECT_EQ(vxm_configure(vi, VXM_FUNC_RES), VI_SUCCESS);
  ViInt16 function = 0, autoRange = 0;
  ViReal64 range = 0;
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_RES);
}

TEST_F(Faults, AnEmptyConfigurationIsRefusedNotTakenForAnotherFunction) {
  Open(station::CONFQ_EMPTY);
  ViInt16 function = 9, autoRange = 9;
  ViReal64 range = 9;
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_ERROR_INV_RESPONSE);
  EXPECT_EQ(Message(vi, VI_ERROR_INV_RESPONSE), "Неверный ответ прибора: на запрос CONF? получено \"\"");
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(function, VXM_FUNC_VDC);
}

TEST_F(Faults, ACutReadingIsRefusedNotTakenForASmallerOne) {
  Open(station::READ_CUT);
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  reading = 5;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_ERROR_INV_RESPONSE);
  EXPECT_EQ(reading, 0.0);
  EXPECT_EQ(Message(vi, VI_ERROR_INV_RESPONSE), "Неверный ответ прибора: на запрос READ? получено \"+1.2345\"");
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_NEAR(reading, GOOD_DC_VOLTS, 1e-3);
}

TEST_F(Faults, SelfTestThatCannotRunSaysWhy) {
  Open(station::SELF_TEST_TIMEOUT);
  ViInt16 code = 5;
  ViChar message[256];
  EXPECT_EQ(vxm_self_test(vi, &code, message), VI_ERROR_TMO);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(message, "Самоконтроль не выполнен: Истекло время ожидания ответа прибора");
  ViUInt32 timeout = 0;
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
  EXPECT_EQ(timeout, 2000u);
}

}  // namespace
