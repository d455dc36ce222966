#pragma once

#include <exception>
#include <string>

namespace velinta {

// User-facing texts of a request that failed.
inline constexpr const char *kPortBusyText = "Ошибка открытия порта, порт занят.";
inline constexpr const char *kPortMissingText = "Ошибка открытия порта, порт не существует.";
inline constexpr const char *kPortErrorText = "Ошибка открытия порта.";
inline constexpr const char *kTimeoutText = "Превышено время ожидания.";

// The message box text for the exception of a final report: the port and
// time-out texts above, or "" for every other failure (a cancel among them),
// which the user interface does not announce.
std::string RequestErrorText(const std::exception &E);

}  // namespace velinta
