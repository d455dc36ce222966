/*
 * Rethrows a refused write as EConnectionLost when the port reports the line gone, and as itself
 * otherwise.
 */
#include "core/protocol/byte_port.h"

#include "core/common/errors.h"

namespace velinta {

void WriteToInstrument(IBytePort &port, std::span<const std::uint8_t> bytes) {
    try {
        port.Write(bytes);
    } catch (const EComPortError &) {
        if (const auto reason = port.LineLost()) throw EConnectionLost(*reason);
        throw;
    }
}

}  // namespace velinta
