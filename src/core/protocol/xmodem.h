#pragma once

// The XMODEM receiver: one file with CRC-16 and 128-byte blocks from the UVK instrument.
//
// Like the KVR engine it does no I/O of its own and never blocks: Process opens the line through
// the port factory and sends the first "C"; from then on each tick of the poll timer looks at what
// the line has delivered and takes the next step (a block, an answer, a time-out). All calls must
// come from one thread (the main thread at run time); the port delivers on it.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/common/memory_stream.h"
#include "core/protocol/byte_port.h"
#include "core/protocol/clock.h"
#include "core/protocol/tick_timer.h"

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
    // The poll timer's interval: how often the receiver looks at its buffer while it waits.
    std::chrono::milliseconds Poll{10};
};

// Reports go through LogEvent and Wait only. Every poll that finds the awaited bytes missing
// reports a wait, so that a user interface can show the transfer is alive. A callback may cancel,
// start the next transfer or destroy the receiver; the receiver then touches nothing of the
// transfer it was in.
class TXModem {
public:
    static constexpr int kStartAttempts = 16;

    // `portFactory` opens the line of a transfer at 4800 baud, 8 data bits, no parity, 1 stop bit,
    // delivering on the receiver's thread. `timer` is the poll timer: its ticks call PollTmrTimer.
    TXModem(IClock &clock, TBytePortFactory portFactory, ITickTimer &timer);
    // Closes the line quietly: nobody is left to tell.
    ~TXModem();
    TXModem(const TXModem &) = delete;
    TXModem &operator=(const TXModem &) = delete;

    // Starts one transfer; its end is reported through Wait with the stream or the exception.
    // Raises nothing: a line that cannot be opened is reported before Process returns. A transfer
    // still running is dropped without a report.
    void Process();
    // Ends the running transfer at its next poll.
    void Cancel();
    // The poll timer's tick. Never throws.
    void PollTmrTimer();
    // The line's read event: buffers the bytes; the next poll takes them.
    void ComPortBufferedRead(std::span<const std::uint8_t> bytes);
    // The line's lost event: the running transfer ends at its next poll with EConnectionLost.
    void ComPortLost(const std::string &reason);
    // While the receiver asks the sender to start: the try under way, 1 to kStartAttempts; 0 before
    // the first "C" and once the first block has come. The waits it reports may hold up the user
    // for a long time (16 tries of 10 s), and they should see that they are waiting.
    int StartTry() const { return FStartTry; }

    TLogEvent LogEvent;
    TLogEvent Wait;
    std::string PortNumber;
    TMemoryStream Stream;
    TXModemTimings Timings;

private:
    // The read the transfer waits for next; each has its own step once its bytes are in.
    enum class TAwait : std::uint8_t { StartReply, PacketStart, BlockNumber, Complement, Body };
    // What the block number said about the packet whose body is being read.
    enum class TBlockKind : std::uint8_t { Next, Repeated, Misnumbered };

    // Takes every read the buffer completes without waiting, each followed by its step.
    void ReceiveWhilePossible(bool afterPoll);
    // The awaited bytes, or an empty text when they did not come in time; false while they may
    // still come. After a poll a cancel or a lost line ends the transfer here.
    bool Receive(std::string &got, bool afterPoll);
    // Waits for C bytes within t from now, then runs the step of `then`.
    void Await(TAwait then, std::size_t C, std::chrono::milliseconds t);
    void Received(const std::string &got);
    void RequestStart();
    void PacketStart(const std::string &h);
    void CheckBlockNumber(const std::string &complementText);
    void TakeBody(const std::string &body);

    void Send(std::uint8_t D);
    void Log(const std::string &M);
    // Logs where nothing may be thrown; a log callback that fails as well
    // leaves only the standard error stream.
    void LogUnreported(const std::string &M) noexcept;
    void ReportWait(const TXModemSender &sender);
    // Closes the line, stops the poll and reports the stream.
    void Succeed();
    // Closes the line, stops the poll and reports the failure; a lost line logs its reason first.
    void Fail(const std::exception_ptr &error) noexcept;
    void ReportFailure(const std::exception_ptr &error) noexcept;
    void ClosePort() noexcept;
    // Throws ECancelException after Cancel, EConnectionLost once the line is lost.
    void ThrowIfEnded();

    IClock &FClock;
    TBytePortFactory FPortFactory;
    ITickTimer &FPollTmr;

    std::unique_ptr<IBytePort> FComPort;
    Bytes FBuffer;
    std::optional<std::string> FLostReason;
    bool FCancel = false;
    bool FRunning = false;
    int FStartTry = 0;
    int FErrorCount = 0;  // start attempts that failed

    TAwait FAwait = TAwait::StartReply;
    std::size_t FAwaitCount = 0;
    std::chrono::milliseconds FAwaitLimit{0};
    TMonotonicClock::time_point FAwaitFrom{};

    std::uint8_t FExpected = 1;  // the number of the next new block
    bool FAnyBlockTaken = false;
    std::optional<std::uint8_t> FBlockNumber;  // as received; nothing when it did not come
    TBlockKind FBlockKind = TBlockKind::Next;

    // Counts the transfers started. A callback may start the next one; the code that resumes
    // after it must then leave the new transfer's state alone.
    std::uint32_t FTransfer = 0;
    // Expires with the receiver. A callback may destroy the receiver's owner; the code that
    // resumes after it must then touch nothing.
    std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
};

}  // namespace velinta
