// vxm_error_message: a text for every status the driver can return, the hexadecimal
// value for any other, and never more than 256 bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include "tests/platform/vxm/driver_fixture.h"

namespace {

// Every status the driver can return, with its value as the conventions number it and
// the text the operator reads: written out here, not taken from the driver's table.
struct Expected {
  uint32_t status;
  const char *text;
};
const Expected kTexts[] = {
    {0xBFFC0800, "Ошибка прибора"},  // VXM_ERROR_INSTRUMENT
    // VXM_WARN_RESET_FAILED
    {0x3FFC0801,
     "Прибор опознан, но его сброс не выполнен: состояние прибора неизвестно, сеанс закрыт"},
    {0x3FFC0802, "Версия встроенного ПО прибора драйверу неизвестна"},  // VXM_WARN_UNKNOWN_REVISION
    {0x3FFC0803, "Перегрузка: измеряемая величина вне диапазона"},  // VXM_WARN_OVERLOAD
    {0x3FFC0804, "Нет сеанса с прибором: известна только версия драйвера"},  // VXM_WARN_NO_INSTRUMENT
    {0xBFFC0001, "Неверное значение параметра 1"},  // VI_ERROR_PARAMETER1
    {0xBFFC0002, "Неверное значение параметра 2"},  // VI_ERROR_PARAMETER2
    {0xBFFC0003, "Неверное значение параметра 3"},  // VI_ERROR_PARAMETER3
    {0xBFFC0004, "Неверное значение параметра 4"},  // VI_ERROR_PARAMETER4
    {0xBFFC0011, "Прибор не опознан: ответ на запрос идентификации не тот"},  // VI_ERROR_FAIL_ID_QUERY
    {0xBFFC0012, "Неверный ответ прибора"},  // VI_ERROR_INV_RESPONSE
    {0x00000000, "Операция выполнена успешно"},  // VI_SUCCESS
    {0x3FFF0085, "Неизвестный код состояния"},  // VI_WARN_UNKNOWN_STATUS
    {0xBFFF0000, "Системная ошибка VISA"},  // VI_ERROR_SYSTEM_ERROR
    {0xBFFF000E, "Неверный или закрытый сеанс"},  // VI_ERROR_INV_OBJECT
    {0xBFFF000F, "Ресурс заблокирован другим сеансом"},  // VI_ERROR_RSRC_LOCKED
    {0xBFFF0010, "Неверное выражение поиска ресурсов"},  // VI_ERROR_INV_EXPR
    {0xBFFF0011, "Ресурс не найден"},  // VI_ERROR_RSRC_NFOUND
    {0xBFFF0012, "Неверное имя ресурса"},  // VI_ERROR_INV_RSRC_NAME
    {0xBFFF0013, "Неверный режим доступа"},  // VI_ERROR_INV_ACC_MODE
    {0xBFFF0015, "Истекло время ожидания ответа прибора"},  // VI_ERROR_TMO
    {0xBFFF0016, "Не удалось закрыть сеанс"},  // VI_ERROR_CLOSING_FAILED
    {0xBFFF001D, "Атрибут не поддерживается ресурсом"},  // VI_ERROR_NSUP_ATTR
    {0xBFFF001E, "Значение атрибута не поддерживается ресурсом"},  // VI_ERROR_NSUP_ATTR_STATE
    {0xBFFF001F, "Атрибут доступен только для чтения"},  // VI_ERROR_ATTR_READONLY
    {0xBFFF0034, "Нарушение протокола при передаче прибору"},  // VI_ERROR_RAW_WR_PROT_VIOL
    {0xBFFF0035, "Нарушение протокола при приёме от прибора"},  // VI_ERROR_RAW_RD_PROT_VIOL
    {0xBFFF0036, "Нарушение протокола при передаче данных прибору"},  // VI_ERROR_OUTP_PROT_VIOL
    {0xBFFF0037, "Нарушение протокола при приёме данных от прибора"},  // VI_ERROR_INP_PROT_VIOL
    {0xBFFF0038, "Ошибка шины"},  // VI_ERROR_BERR
    {0xBFFF0039, "Предыдущая операция ещё выполняется"},  // VI_ERROR_IN_PROGRESS
    {0xBFFF003A, "Неверная настройка VISA"},  // VI_ERROR_INV_SETUP
    {0xBFFF003C, "Недостаточно ресурсов системы"},  // VI_ERROR_ALLOC
    {0xBFFF003E, "Ошибка ввода-вывода"},  // VI_ERROR_IO
    {0xBFFF005F, "Прибор не отвечает на шине"},  // VI_ERROR_NLISTENERS
    {0xBFFF0061, "Интерфейс не является системным контроллером"},  // VI_ERROR_NSYS_CNTLR
    {0xBFFF0067, "Операция не поддерживается ресурсом"},  // VI_ERROR_NSUP_OPER
    {0xBFFF0072, "Ресурс занят"},  // VI_ERROR_RSRC_BUSY
    {0xBFFF0078, "Неверное значение параметра вызова VISA"},  // VI_ERROR_INV_PARAMETER
    {0xBFFF0081, "Операция не реализована"},  // VI_ERROR_NIMPL_OPER
    {0xBFFF009E, "Библиотека VISA не найдена"},  // VI_ERROR_LIBRARY_NFOUND
    {0xBFFF00A5, "Интерфейс не настроен"},  // VI_ERROR_INTF_NUM_NCONFIG
    {0xBFFF00A6, "Связь с прибором потеряна"},  // VI_ERROR_CONN_LOST
    {0xBFFF00A8, "Нет прав доступа к ресурсу"},  // VI_ERROR_NPERMISSION
};

TEST(Messages, EveryStatusTheDriverReturnsHasItsOwnText) {
  for (const Expected &e : kTexts) {
    ViChar text[256 + 8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(vxm_error_message(VI_NULL, static_cast<ViStatus>(e.status), text), VI_SUCCESS) << std::hex << e.status;
    ASSERT_LT(strnlen(text, sizeof text), 256u) << std::hex << e.status;
    EXPECT_STREQ(text, e.text) << std::hex << e.status;
  }
}

// VISA statuses that stay inside the driver's calls have no text of their own.
TEST(Messages, StatusesTheDriverNeverPassesUpAreUnknown) {
  for (uint32_t status : {0x3FFF0006u /* VI_SUCCESS_MAX_CNT */, 0xBFFF0071u /* VI_ERROR_USER_BUF */}) {
    ViChar text[256];
    EXPECT_EQ(vxm_error_message(VI_NULL, static_cast<ViStatus>(status), text), VI_WARN_UNKNOWN_STATUS);
    EXPECT_EQ(std::string(text).rfind("Неизвестный код состояния 0x", 0), 0u) << text;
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
