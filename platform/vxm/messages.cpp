// The driver's status texts: its own codes and the instrument-driver codes here, the VISA
// statuses its calls can pass up from the one list of statuses.h; and the message
// vxm_error_message composes of them.
#include "platform/vxm/messages.h"

#include <cstdio>
#include "platform/visa/statuses.h"
#include "platform/vxm/state.h"

namespace vxm {
namespace {

struct StatusMessage {
  ViStatus status;
  const char *text;  // nullptr: a status the driver has no text for
};

constexpr StatusMessage MESSAGES[] = {
    // The driver's own codes.
    {VXM_ERROR_INSTRUMENT, "Ошибка прибора"},
    {VXM_WARN_RESET_FAILED,
     "Прибор опознан, но его сброс не выполнен: состояние прибора неизвестно, сеанс закрыт"},
    {VXM_WARN_UNKNOWN_REVISION, "Версия встроенного ПО прибора драйверу неизвестна"},
    {VXM_WARN_OVERLOAD, "Перегрузка: измеряемая величина вне диапазона"},
    {VXM_WARN_NO_INSTRUMENT, "Нет сеанса с прибором: известна только версия драйвера"},

    // Instrument-driver codes.
    {VI_ERROR_PARAMETER1, "Неверное значение параметра 1"},
    {VI_ERROR_PARAMETER2, "Неверное значение параметра 2"},
    {VI_ERROR_PARAMETER3, "Неверное значение параметра 3"},
    {VI_ERROR_PARAMETER4, "Неверное значение параметра 4"},
    {VI_ERROR_FAIL_ID_QUERY, "Прибор не опознан: ответ на запрос идентификации не тот"},
    {VI_ERROR_INV_RESPONSE, "Неверный ответ прибора"},

    // VISA.
#define X(constant, meaning, driverText) {constant, driverText},
    VISA_STATUSES(X)
#undef X
};

}  // namespace

const char *StatusText(ViStatus status) {
  for (const StatusMessage &m : MESSAGES)
    if (m.status == status) return m.text;
  return nullptr;
}

ViStatus ExplainStatus(ViSession vi, ViStatus status, ViChar *message) {
  const char *text = StatusText(status);
  if (!text) {
    std::snprintf(message, TEXT_SIZE, "%s 0x%08X", StatusText(VI_WARN_UNKNOWN_STATUS),
                  static_cast<unsigned>(status));
    return VI_WARN_UNKNOWN_STATUS;
  }
  const Session *session = FindAnySession(vi);
  if (session && session->detailStatus == status && session->detail[0] != '\0')
    std::snprintf(message, TEXT_SIZE, "%s: %s", text, session->detail);
  else
    std::snprintf(message, TEXT_SIZE, "%s", text);
  return VI_SUCCESS;
}

}  // namespace vxm
