#include "devices/device_errors.h"

#include "core/common/errors.h"

namespace velinta {

std::string RequestErrorText(const std::exception &E) {
    if (const auto *port = dynamic_cast<const EComPortError *>(&E)) {
        if (port->ErrorCode == kPortErrorBusy) return kPortBusyText;
        if (port->ErrorCode == kPortErrorMissing) return kPortMissingText;
        return kPortErrorText;
    }
    if (dynamic_cast<const ETimeoutException *>(&E) != nullptr) return kTimeoutText;
    return {};
}

}  // namespace velinta
