#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace velinta {

// The general failure of the system: carries the text that the user sees
// ("Range check error", "Invalid argument to date encode", "CRC", ...).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A value outside the range a container or conversion accepts.
class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

// A text that is not a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A stream that ends before the data it promises.
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
    using Exception::Exception;
};

// A file that cannot be opened or created, or a failed write.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// An inconsistency only a programming error can cause.
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// Serial port failure. ErrorCode 5: the port is held by another program;
// 2: no such port; otherwise the system's error number (negated where that
// number is 5 or 2 itself, as EIO is).
class EComPortError : public Exception {
public:
    EComPortError(const std::string &message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

// The instrument went away in the middle of an exchange: its adapter was unplugged or the line
// hung up. The message is what the user reads; Reason keeps the system's words for the log.
class EConnectionLost : public Exception {
public:
    static constexpr const char *kMessage = "Связь с прибором потеряна.";
    explicit EConnectionLost(std::string reason) : Exception(kMessage), Reason(std::move(reason)) {}
    std::string Reason;
};

inline constexpr int kPortErrorBusy = 5;
inline constexpr int kPortErrorMissing = 2;

// An instrument stayed silent for too long.
class ETimeoutException : public Exception {
public:
    explicit ETimeoutException(const std::string &message = "Timeout") : Exception(message) {}
};

// The user cancelled an exchange.
class ECancelException : public Exception {
public:
    explicit ECancelException(const std::string &message = "Cancel") : Exception(message) {}
};

}  // namespace velinta
