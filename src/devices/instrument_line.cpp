/*
 * Adapts TComPort for the protocols: a failed write on a lost line becomes EConnectionLost, and
 * the read and error callbacks are rewrapped so that they drop the read-thread argument.
 */
#include "devices/instrument_line.h"

#include "core/common/errors.h"

namespace velinta {

void WriteToInstrument(TComPort &port, std::span<const std::uint8_t> bytes) {
    try {
        port.Write(bytes);
    } catch (const EComPortError &) {
        // The failure is renamed only when the port reports its line as lost; otherwise the
        // original EComPortError is rethrown unchanged.
        if (const auto lost = port.LineLost()) throw EConnectionLost(lost->Message);
        throw;
    }
}

void ForwardReads(TComPort &port, std::function<void(std::span<const std::uint8_t>)> handler) {
    if (!handler) {
        port.SetOnRead(nullptr);
        return;
    }
    port.SetOnRead([handler = std::move(handler)](TReadThread *, std::span<const std::uint8_t> bytes) {
        handler(bytes);
    });
}

void ForwardLoss(TComPort &port, std::function<void(const std::string &reason)> handler) {
    if (!handler) {
        port.SetOnError(nullptr);
        return;
    }
    port.SetOnError([handler = std::move(handler)](TReadThread *, const TLineError &error) { handler(error.Message); });
}

}  // namespace velinta
