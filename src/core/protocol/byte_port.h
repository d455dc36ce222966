#pragma once

// The serial line of one exchange as both instrument protocols see it: bytes go out through Write;
// received bytes, and the news that the instrument has left the line, come back through two events.
// TComPort is one; tests and fuzz targets plug in fakes. Destroying the port closes the line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velinta {

class IBytePort {
public:
    using TBytesEvent = std::function<void(std::span<const std::uint8_t> bytes)>;
    // The system's reason, for the log.
    using TLostEvent = std::function<void(const std::string &reason)>;

    virtual ~IBytePort() = default;
    // Starts sending every byte and returns without waiting for them to leave. Throws EComPortError
    // when the system refuses them.
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    // Why the line is gone when the instrument has left it (hang-up, adapter unplugged); nothing
    // while it is there.
    virtual std::optional<std::string> LineLost() const = 0;
    // Where received bytes go from now on; an empty event drops them.
    virtual void SetOnRead(TBytesEvent onRead) = 0;
    // Where the end of the line (hang-up, line error, failed read) goes: once, after the bytes
    // received before it. An empty event drops it.
    virtual void SetOnLost(TLostEvent onLost) = 0;
};

// Opens and configures the line named by a device path for one protocol; throws EComPortError.
using TBytePortFactory = std::function<std::unique_ptr<IBytePort>(const std::string &portName)>;

// Writes through the port. A write refused because the instrument has left the line throws
// EConnectionLost with the line's reason (the answer to a block may go out before the port has
// reported the hang-up); any other failure throws what Write throws.
void WriteToInstrument(IBytePort &port, std::span<const std::uint8_t> bytes);

}  // namespace velinta
