// The VISA statuses this system knows: each row its name, the standard's meaning (the
// simulator's viStatusDesc) and the driver's Russian text (nullptr: the driver never passes
// the status up). Each user builds the table it needs from the one list, in its own code page.
#pragma once
#include "platform/visa/visa.h"

// X(constant, meaning, driver's text); ordered as the standard numbers them.
#define VISA_STATUSES(X) \
  X(VI_SUCCESS, "Operation completed successfully.", "Операция выполнена успешно") \
  X(VI_SUCCESS_EVENT_DIS, "The specified event is already disabled.", nullptr) \
  X(VI_SUCCESS_QUEUE_EMPTY, "The event queue was already empty.", nullptr) \
  X(VI_SUCCESS_TERM_CHAR, "The specified termination character was read.", nullptr) \
  X(VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count.", nullptr) \
  X(VI_SUCCESS_DEV_NPRESENT, "Session opened, but the device is not responding.", nullptr) \
  X(VI_WARN_NULL_OBJECT, "The specified object reference is uninitialized.", nullptr) \
  X(VI_WARN_NSUP_ATTR_STATE, "The attribute state is not supported by this resource.", nullptr) \
  X(VI_WARN_UNKNOWN_STATUS, "The status code passed to the operation could not be interpreted.", \
    "Неизвестный код состояния") \
  X(VI_SUCCESS_NESTED_SHARED, "The session holds a shared lock still.", nullptr) \
  X(VI_SUCCESS_NESTED_EXCLUSIVE, "The session holds an exclusive lock still.", nullptr) \
  X(VI_ERROR_SYSTEM_ERROR, "Unknown system error.", "Системная ошибка VISA") \
  X(VI_ERROR_INV_OBJECT, "The given session or object reference is invalid.", "Неверный или закрытый сеанс") \
  X(VI_ERROR_RSRC_LOCKED, "The resource is locked by another session.", "Ресурс заблокирован другим сеансом") \
  X(VI_ERROR_INV_EXPR, "Invalid expression specified for search.", "Неверное выражение поиска ресурсов") \
  X(VI_ERROR_RSRC_NFOUND, "Insufficient location information or resource not present.", "Ресурс не найден") \
  X(VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified.", "Неверное имя ресурса") \
  X(VI_ERROR_INV_ACC_MODE, "Invalid access mode.", "Неверный режим доступа") \
  X(VI_ERROR_TMO, "Timeout expired before operation completed.", "Истекло время ожидания ответа прибора") \
  X(VI_ERROR_CLOSING_FAILED, "The session could not be closed.", "Не удалось закрыть сеанс") \
  X(VI_ERROR_NSUP_ATTR, "The attribute is not supported by this resource.", "Атрибут не поддерживается ресурсом") \
  X(VI_ERROR_NSUP_ATTR_STATE, "The attribute state is not supported by this resource.", \
    "Значение атрибута не поддерживается ресурсом") \
  X(VI_ERROR_ATTR_READONLY, "The attribute is read-only.", "Атрибут доступен только для чтения") \
  X(VI_ERROR_INV_LOCK_TYPE, "The lock type is neither exclusive nor shared.", nullptr) \
  X(VI_ERROR_INV_ACCESS_KEY, "The access key is not a valid key.", nullptr) \
  X(VI_ERROR_ABORT, "User abort occurred during transfer.", "Обмен с прибором прерван") \
  X(VI_ERROR_RAW_WR_PROT_VIOL, "Violation of raw write protocol occurred during transfer.", \
    "Нарушение протокола при передаче прибору") \
  X(VI_ERROR_RAW_RD_PROT_VIOL, "Violation of raw read protocol occurred during transfer.", \
    "Нарушение протокола при приёме от прибора") \
  X(VI_ERROR_OUTP_PROT_VIOL, "Device reported an output protocol error during transfer.", \
    "Нарушение протокола при передаче данных прибору") \
  X(VI_ERROR_INP_PROT_VIOL, "Device reported an input protocol error during transfer.", \
    "Нарушение протокола при приёме данных от прибора") \
  X(VI_ERROR_BERR, "Bus error occurred during transfer.", "Ошибка шины") \
  X(VI_ERROR_IN_PROGRESS, "An operation is already in progress.", "Предыдущая операция ещё выполняется") \
  X(VI_ERROR_INV_SETUP, "The setup is invalid (the station description could not be used).", \
    "Неверная настройка VISA") \
  X(VI_ERROR_ALLOC, "Insufficient system resources.", "Недостаточно ресурсов системы") \
  X(VI_ERROR_INV_MASK, "The buffer mask is invalid.", nullptr) \
  X(VI_ERROR_IO, "Unknown I/O error.", "Ошибка ввода-вывода") \
  X(VI_ERROR_NLISTENERS, "No listeners condition is detected.", "Прибор не отвечает на шине") \
  X(VI_ERROR_NSYS_CNTLR, "The interface is not currently the system controller.", \
    "Интерфейс не является системным контроллером") \
  X(VI_ERROR_NSUP_OPER, "The operation is not supported by this session.", "Операция не поддерживается ресурсом") \
  X(VI_ERROR_USER_BUF, "Invalid user buffer.", nullptr) \
  X(VI_ERROR_RSRC_BUSY, "The resource is busy.", "Ресурс занят") \
  X(VI_ERROR_INV_PARAMETER, "The value of a parameter is invalid.", "Неверное значение параметра вызова VISA") \
  X(VI_ERROR_INV_PROT, "The protocol is not supported by this resource.", nullptr) \
  X(VI_ERROR_NIMPL_OPER, "The given operation is not implemented.", "Операция не реализована") \
  X(VI_ERROR_SESN_NLOCKED, "The session does not hold a lock on the resource.", nullptr) \
  X(VI_ERROR_LIBRARY_NFOUND, "A code library required by VISA could not be located or loaded.", \
    "Библиотека VISA не найдена") \
  X(VI_ERROR_INTF_NUM_NCONFIG, "The specified interface number is not configured.", "Интерфейс не настроен") \
  X(VI_ERROR_CONN_LOST, "The connection for the given session has been lost.", "Связь с прибором потеряна") \
  X(VI_ERROR_NPERMISSION, "Access to the resource is denied.", "Нет прав доступа к ресурсу")
