#pragma once

// The KVR protocol engine: one exchange at a time with a KVR data logger.
// It writes an 11-byte request, collects the reply bytes the port delivers,
// hands a complete reply to the handler of the current state on a 100 ms
// tick, and ends every exchange (success, failure, time-out, cancel, a lost
// line) by closing the port and calling OnFinished once.
//
// The engine does no I/O of its own: the port, the clock and the tick come
// through interfaces, so that the runtime binds them to a real serial port
// and a timer and tests drive them with fakes. All calls must come
// from one thread (the main thread at run time).

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/data/adc.h"
#include "core/protocol/byte_port.h"
#include "core/protocol/clock.h"
#include "core/protocol/kvr_program.h"
#include "core/protocol/kvr_types.h"
#include "core/protocol/tick_timer.h"

namespace velinta::kvr {

// Data blocks handled since the program started; never reset.
std::int32_t DataBlocksHandled();

class TKVRFrm {
public:
    // The silence after which an exchange ends with "Timeout".
    static constexpr std::chrono::milliseconds kSilenceTimeout{5000};
    // Replies are handled by length only; a positive value would also handle
    // a reply after this much quiet.
    static constexpr std::chrono::milliseconds kQuietTimeout{0};
    static constexpr std::chrono::milliseconds kTickInterval{100};
    // Bytes in which no data header can be found are handled as a damaged header only once the
    // line has been quiet this long: what an earlier download left on the line is followed at once
    // by the new header, a damaged header by nothing (the logger waits for the first answer).
    static constexpr std::chrono::milliseconds kHeaderSettle{100};

    // `ports` opens the port of an exchange at 9600 baud, 8 data bits, even
    // parity, 1 stop bit, delivering on the engine's thread.
    // `timer` is the reply timer: its ticks call TimeoutTmrTimer.
    TKVRFrm(IClock &clock, TBytePortFactory ports, ITickTimer &timer);
    ~TKVRFrm();
    TKVRFrm(const TKVRFrm &) = delete;
    TKVRFrm &operator=(const TKVRFrm &) = delete;

    // Set by the owner before each exchange. Once OnFinished has been called
    // the exchange is over: the callback may start the next exchange or
    // destroy the engine.
    std::string PortNumber;  // the device path of the port
    TLogE LogE;
    TOnFinished OnFinished;
    TOnProgress OnProgress;

    // Start operations. Nothing is thrown: a failure (the port cannot be
    // opened, the write is refused) ends the exchange through OnFinished
    // before they return. Only an exception thrown by OnFinished itself passes.
    void GetDataActExecute();
    void SetProgramActExecute(const TKVRProgramChoice &Program);
    // Ends the running exchange with ECancelException "Cancel"; OnFinished is
    // called even when no exchange runs.
    void Cancel();

    // The 100 ms tick; the timer binding calls it. Never throws.
    void TimeoutTmrTimer();
    // The port's read event: appends the bytes; replies are handled by the tick.
    void ComPortBufferedRead(std::span<const std::uint8_t> ReadBytes);
    // The port's lost event: ends the running exchange at once with
    // EConnectionLost. Never throws.
    void ComPortLost(const std::string &Reason);

    // State, for the owner's and tests' inspection.
    TState State = sNone;
    std::int32_t DataSize = 0;
    const Bytes &Buffer() const { return FBuffer; }
    bool PortOpen() const { return FComPort != nullptr; }
    // The number of buffered bytes that makes the awaited reply complete.
    std::int32_t CompleteReplyLength() const;

private:
    IBytePort &ComPort();
    void ComPortCommandGetData();
    void ComPortCommandSetProgram(const TKVRProgramChoice &Program);
    void StartExchange(const std::function<void()> &request);
    // In the state sData: drops what came before the data header. True when the buffer is to be
    // handled now (it starts with the header, or the line has settled without one).
    bool SkipToDataHeader(TMonotonicClock::duration quiet);
    std::size_t ComPortRead(std::span<const std::uint8_t> ReadBytes);
    std::size_t HandleDataHeader(std::span<const std::uint8_t> reply);
    std::size_t HandleDataBlock(std::span<const std::uint8_t> buffered);
    std::size_t HandleProgramAck(std::span<const std::uint8_t> reply);
    void FSMDone(TMemoryStream *stream, const TKVRHeader *header, const std::exception *error);
    void FinishWithResult();
    void Log(const std::string &Message, bool Error = false);
    // Logs an error that must not leave the engine: a callback failed while it took
    // a failure report, so the exchange has ended and has no other way to tell.
    void LogUnreported(const std::exception_ptr &error) noexcept;

    IClock &FClock;
    TBytePortFactory FPorts;
    ITickTimer &TimeoutTmr;

    Bytes FBuffer;
    TMonotonicClock::time_point BufferDateTime{};
    std::unique_ptr<IBytePort> FComPort;
    std::unique_ptr<TMemoryStream> ResultStream;
    // The data header of the running download, decoded once on arrival; it goes with the
    // result stream to OnFinished.
    std::optional<TKVRHeader> FDataHeader;
    // True from a start operation until FSMDone; a callback that ends the
    // exchange from inside a reply handler stops the handler's remaining steps.
    bool FRunning = false;
    // Counts the exchanges started. A callback may start the next exchange
    // (the previous one has ended by then); the code that resumes after it
    // must then leave the new exchange's state alone.
    std::uint32_t FExchange = 0;
    // Expires with the engine. A callback may destroy the engine's owner; the
    // code that resumes after it must then touch nothing.
    std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
};

}  // namespace velinta::kvr
