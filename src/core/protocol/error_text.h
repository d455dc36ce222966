#pragma once

#include <exception>
#include <string>

namespace velinta {

// The message of an error caught where it must not escape (a callback that failed after its
// exchange had ended, a worker's last word), for the exchange log: what() of a standard exception,
// "unknown error" for anything else.
std::string ErrorText(const std::exception_ptr &error);

// Writes a line to the standard error stream; for an error that could not even reach the exchange
// log because the log itself failed. Never throws.
void ReportUnloggable(const std::string &line) noexcept;

}  // namespace velinta
