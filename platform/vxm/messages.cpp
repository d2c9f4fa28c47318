// The driver's one table of status texts: its own codes, the instrument-driver codes and
// the VISA statuses its calls can pass up.
#include "platform/vxm/messages.h"

#include <iterator>
#include "platform/visa/visa.h"

namespace vxm {
namespace {

// VISA statuses beyond those the shared VISA header names, with the standard's values.
constexpr ViStatus VI_ERROR_RAW_WR_PROT_VIOL = (ViStatus)0xBFFF0034;
constexpr ViStatus VI_ERROR_RAW_RD_PROT_VIOL = (ViStatus)0xBFFF0035;
constexpr ViStatus VI_ERROR_OUTP_PROT_VIOL = (ViStatus)0xBFFF0036;
constexpr ViStatus VI_ERROR_INP_PROT_VIOL = (ViStatus)0xBFFF0037;
constexpr ViStatus VI_ERROR_BERR = (ViStatus)0xBFFF0038;
constexpr ViStatus VI_ERROR_IN_PROGRESS = (ViStatus)0xBFFF0039;
constexpr ViStatus VI_ERROR_NLISTENERS = (ViStatus)0xBFFF005F;
constexpr ViStatus VI_ERROR_NSYS_CNTLR = (ViStatus)0xBFFF0061;
constexpr ViStatus VI_ERROR_INTF_NUM_NCONFIG = (ViStatus)0xBFFF00A5;
constexpr ViStatus VI_ERROR_CONN_LOST = (ViStatus)0xBFFF00A6;
constexpr ViStatus VI_ERROR_NPERMISSION = (ViStatus)0xBFFF00A8;
constexpr ViStatus VI_ERROR_NIMPL_OPER = (ViStatus)0xBFFF0081;

constexpr StatusMessage MESSAGES[] = {
    {VI_SUCCESS, "Операция выполнена успешно"},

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
    {VI_WARN_UNKNOWN_STATUS, "Неизвестный код состояния"},
    {VI_ERROR_SYSTEM_ERROR, "Системная ошибка VISA"},
    {VI_ERROR_INV_OBJECT, "Неверный или закрытый сеанс"},
    {VI_ERROR_RSRC_LOCKED, "Ресурс заблокирован другим сеансом"},
    {VI_ERROR_INV_EXPR, "Неверное выражение поиска ресурсов"},
    {VI_ERROR_RSRC_NFOUND, "Ресурс не найден"},
    {VI_ERROR_INV_RSRC_NAME, "Неверное имя ресурса"},
    {VI_ERROR_INV_ACC_MODE, "Неверный режим доступа"},
    {VI_ERROR_TMO, "Истекло время ожидания ответа прибора"},
    {VI_ERROR_CLOSING_FAILED, "Не удалось закрыть сеанс"},
    {VI_ERROR_NSUP_ATTR, "Атрибут не поддерживается ресурсом"},
    {VI_ERROR_NSUP_ATTR_STATE, "Значение атрибута не поддерживается ресурсом"},
    {VI_ERROR_ATTR_READONLY, "Атрибут доступен только для чтения"},
    {VI_ERROR_RAW_WR_PROT_VIOL, "Нарушение протокола при передаче прибору"},
    {VI_ERROR_RAW_RD_PROT_VIOL, "Нарушение протокола при приёме от прибора"},
    {VI_ERROR_OUTP_PROT_VIOL, "Нарушение протокола при передаче данных прибору"},
    {VI_ERROR_INP_PROT_VIOL, "Нарушение протокола при приёме данных от прибора"},
    {VI_ERROR_BERR, "Ошибка шины"},
    {VI_ERROR_IN_PROGRESS, "Предыдущая операция ещё выполняется"},
    {VI_ERROR_INV_SETUP, "Неверная настройка VISA"},
    {VI_ERROR_ALLOC, "Недостаточно ресурсов системы"},
    {VI_ERROR_IO, "Ошибка ввода-вывода"},
    {VI_ERROR_NLISTENERS, "Прибор не отвечает на шине"},
    {VI_ERROR_NSYS_CNTLR, "Интерфейс не является системным контроллером"},
    {VI_ERROR_NSUP_OPER, "Операция не поддерживается ресурсом"},
    {VI_ERROR_NIMPL_OPER, "Операция не реализована"},
    {VI_ERROR_RSRC_BUSY, "Ресурс занят"},
    {VI_ERROR_INV_PARAMETER, "Неверное значение параметра вызова VISA"},
    {VI_ERROR_LIBRARY_NFOUND, "Библиотека VISA не найдена"},
    {VI_ERROR_INTF_NUM_NCONFIG, "Интерфейс не настроен"},
    {VI_ERROR_CONN_LOST, "Связь с прибором потеряна"},
    {VI_ERROR_NPERMISSION, "Нет прав доступа к ресурсу"},
};

}  // namespace

const char *StatusText(ViStatus status) {
  for (const StatusMessage &m : MESSAGES)
    if (m.status == status) return m.text;
  return nullptr;
}

const StatusMessage *StatusMessages(size_t *count) {
  *count = std::size(MESSAGES);
  return MESSAGES;
}

}  // namespace vxm
