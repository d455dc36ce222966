#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/common/memory_stream.h"

namespace velinta {

class TXModem;

// The open serial line of one transfer, as the receiver sees it. Closing the
// line is destroying the object.
class TXModemPort {
public:
    using TReadHandler = std::function<void(std::span<const std::uint8_t> bytes)>;
    // The system's reason, for the log.
    using TLostHandler = std::function<void(const std::string &reason)>;

    virtual ~TXModemPort() = default;
    // Starts sending; does not wait for the bytes to leave. Throws
    // EConnectionLost when the instrument has gone from the line.
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    // Where received bytes go from now on; an empty handler drops them.
    virtual void SetOnRead(TReadHandler handler) = 0;
    // Where the news that the instrument has gone from the line (hang-up,
    // line error, failed read) goes, after the bytes received before it; an
    // empty handler drops it.
    virtual void SetOnLost(TLostHandler handler) = 0;
};

// Opens the line named by the port (a device path); throws EComPortError.
using TXModemPortFactory = std::function<std::unique_ptr<TXModemPort>(const std::string &portName)>;

// Monotonic time and the pause between polls; tests put a fake clock here so
// that time-outs of seconds pass without sleeping.
class TXModemClock {
public:
    virtual ~TXModemClock() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

class TSteadyXModemClock final : public TXModemClock {
public:
    std::chrono::steady_clock::time_point Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
};

// Who a callback speaks for: the receiver itself (a progress wait or a log
// line), the received stream (success) or the error that ended the transfer.
using TXModemSender = std::variant<TXModem *, TMemoryStream *, std::exception_ptr>;
using TLogEvent = std::function<void(const TXModemSender &Sender, const std::string &M)>;

// How long the receiver waits. The defaults are the instrument's; tests shorten them.
struct TXModemTimings {
    std::chrono::milliseconds StartTimeout{10'000};
    std::chrono::milliseconds PacketTimeout{60'000};
    std::chrono::milliseconds Poll{10};
};

// Receives one file by XMODEM with CRC-16 and 128-byte blocks. Process runs on
// a worker thread; ComPortBufferedRead, ComPortLost and Cancel are called from
// the thread that owns the line's deliveries. Reports go through LogEvent and
// Wait only.
class TXModem {
public:
    static constexpr int kStartAttempts = 16;

    explicit TXModem(TXModemPortFactory portFactory, std::shared_ptr<TXModemClock> clock = nullptr);
    ~TXModem();
    TXModem(const TXModem &) = delete;
    TXModem &operator=(const TXModem &) = delete;

    // Runs one transfer to its end; the end is reported through Wait with the
    // stream or the exception. Raises nothing.
    void Process();
    // Any thread: ends the running transfer at its next poll.
    void Cancel();
    // The line's read handler: queues the bytes for the worker.
    void ComPortBufferedRead(std::span<const std::uint8_t> bytes);
    // The line's lost handler: the running transfer ends at its next poll
    // with EConnectionLost.
    void ComPortLost(const std::string &reason);

    TLogEvent LogEvent;
    TLogEvent Wait;
    std::string PortNumber;
    TMemoryStream Stream;
    TXModemTimings Timings;

private:
    void ProcessIn();
    // C bytes from the buffer within t, or an empty text when they did not come.
    std::string Recv(std::size_t C, std::chrono::milliseconds t);
    void Send(const std::string &D);
    void Log(const std::string &M);
    void ReportWait(const TXModemSender &sender);
    // The final report of a failed transfer; a lost line logs its reason first.
    void ReportFailure(const std::exception_ptr &error) noexcept;
    // Throws ECancelException after Cancel, EConnectionLost once the line is lost.
    void ThrowIfEnded();
    bool BufferHolds(std::size_t count);
    // The 130 bytes after the block number; a body that never completes ends
    // the transfer, since a partial one cannot be checked or skipped.
    std::string RecvBody();

    std::mutex FCriticalSection;
    Bytes FBuffer;
    std::optional<std::string> FLostReason;  // guarded by FCriticalSection
    std::unique_ptr<TXModemPort> FComPort;
    std::atomic<bool> FCancel{false};
    TXModemPortFactory FPortFactory;
    std::shared_ptr<TXModemClock> FClock;
};

}  // namespace velinta
