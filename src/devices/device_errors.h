#pragma once

#include <exception>
#include <string>

#include "core/common/errors.h"

namespace velinta {

// User-facing texts of a request that failed.
inline constexpr const char *kPortBusyText = "Ошибка открытия порта, порт занят.";
inline constexpr const char *kPortMissingText = "Ошибка открытия порта, порт не существует.";
inline constexpr const char *kPortErrorText = "Ошибка открытия порта.";
inline constexpr const char *kTimeoutText = "Превышено время ожидания.";
// The instrument went away during the exchange; the message of EConnectionLost itself.
inline constexpr const char *kConnectionLostText = EConnectionLost::kMessage;

// The second line under kPortErrorText when the system refused the port for lack of permission.
inline constexpr const char *kPortPermissionHint =
    "Нет прав доступа к порту: добавьте пользователя в группу dialout (sudo usermod -aG dialout $USER) и войдите "
    "в систему заново.";

// What a download shows while the instrument is still being asked to start:
// "Ожидание ответа прибора: попытка 3 из 16".
std::string StartWaitText(int StartTry, int StartTries);

// The message box text for the exception of a final report: the port,
// time-out and lost-connection texts above, or "" for every other failure (a cancel among them),
// which the user interface does not announce.
std::string RequestErrorText(const std::exception &E);

// What the window tells the user about a failed request: RequestErrorText with the permission
// hint on a second line where it applies; for any other failure but a cancel the error's own
// message (an instrument's "CRC", a stream the reader refuses), so that no download fails
// unannounced; "" for a cancel.
std::string RequestErrorNotice(const std::exception &E);

}  // namespace velinta
