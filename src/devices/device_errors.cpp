/*
 * Turns a request's exception into user text by its dynamic type: port errors by their code,
 * time-outs and lost connections by fixed texts, anything else by an empty string. The notice adds
 * the permission hint for an EACCES port error and falls back to what() for every failure but a
 * cancel.
 */
#include "devices/device_errors.h"

#include <cerrno>

#include "core/common/errors.h"

namespace velinta {

std::string RequestErrorText(const std::exception &E) {
    if (const auto *port = dynamic_cast<const EComPortError *>(&E)) {
        if (port->ErrorCode == kPortErrorBusy) return kPortBusyText;
        if (port->ErrorCode == kPortErrorMissing) return kPortMissingText;
        return kPortErrorText;
    }
    if (dynamic_cast<const ETimeoutException *>(&E) != nullptr) return kTimeoutText;
    if (dynamic_cast<const EConnectionLost *>(&E) != nullptr) return kConnectionLostText;
    return {};
}

std::string RequestErrorNotice(const std::exception &E) {
    std::string text = RequestErrorText(E);
    if (const auto *port = dynamic_cast<const EComPortError *>(&E); port != nullptr && port->ErrorCode == EACCES) {
        text += "\n";
        text += kPortPermissionHint;
    }
    // Port errors, time-outs and lost connections never reach this fallback, because their text is
    // never empty.
    if (text.empty() && dynamic_cast<const ECancelException *>(&E) == nullptr) text = E.what();
    return text;
}

std::string StartWaitText(int StartTry, int StartTries) {
    return "Ожидание ответа прибора: попытка " + std::to_string(StartTry) + " из " + std::to_string(StartTries);
}

}  // namespace velinta
