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
#include "core/protocol/byte_port.h"
#include "core/protocol/clock.h"

namespace velinta {

class TXModem;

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

    // `portFactory` opens the line of a transfer at 4800 baud, 8 data bits, no
    // parity, 1 stop bit. Without a clock the receiver runs on the computer's.
    explicit TXModem(TBytePortFactory portFactory, std::shared_ptr<IClock> clock = nullptr);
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
    // While the receiver asks the sender to start: the try under way, 1 to kStartAttempts; 0 before
    // the first "C" and once the first block has come. Any thread: the waits it reports may hold
    // up the user for a long time (16 tries of 10 s), and they should see that they are waiting.
    int StartTry() const { return FStartTry; }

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
    // Logs where nothing may be thrown; a log callback that fails as well
    // leaves only the standard error stream.
    void LogUnreported(const std::string &M) noexcept;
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
    std::unique_ptr<IBytePort> FComPort;
    std::atomic<bool> FCancel{false};
    std::atomic<int> FStartTry{0};
    TBytePortFactory FPortFactory;
    std::shared_ptr<IClock> FClock;
};

}  // namespace velinta
