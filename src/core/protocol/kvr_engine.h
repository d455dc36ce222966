#pragma once

// The KVR protocol engine: one exchange at a time with a KVR data logger.
// It writes an 11-byte request, collects the reply bytes the port delivers,
// hands a complete reply to the handler of the current state on a 100 ms
// tick, and ends every exchange (success, failure, time-out, cancel, a lost
// line) by closing the port and calling DoLalala3 once.
//
// The engine does no I/O of its own: the port, the clock and the tick come
// through the interfaces below, so that the runtime binds them to a real
// serial port and a timer and tests drive them with fakes. All calls must come
// from one thread (the main thread at run time).

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/data/adc.h"
#include "core/protocol/kvr_types.h"

namespace velinta::kvr {

using TMonotonicClock = std::chrono::steady_clock;

class IKVRClock {
public:
    virtual ~IKVRClock() = default;
    // Monotonic time for the silence time-out (a change of the wall clock
    // must neither end nor extend an exchange).
    virtual TMonotonicClock::time_point Now() const = 0;
    // Local wall time for the calendar: the instrument's clock and the year
    // of the header date.
    virtual TDateTime LocalNow() const = 0;
};

// An open serial port of one exchange; destroying it closes the port.
class IKVRPort {
public:
    using TReadEvent = std::function<void(std::span<const std::uint8_t>)>;
    // The system's reason, for the log.
    using TLostEvent = std::function<void(const std::string &reason)>;
    virtual ~IKVRPort() = default;
    // Starts sending; throws EConnectionLost when the instrument has gone
    // from the line, EComPortError when the system refuses otherwise.
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    // Received bytes are delivered on the engine's thread; an empty event drops them.
    virtual void SetOnRead(TReadEvent onRead) = 0;
    // The instrument has gone from the line (hang-up, line error, failed
    // read); delivered once, on the engine's thread, after the bytes received
    // before it. An empty event drops it.
    virtual void SetOnLost(TLostEvent onLost) = 0;
};

class IKVRPortFactory {
public:
    virtual ~IKVRPortFactory() = default;
    // Opens and configures the port at 9600 baud, 8 data bits, even parity,
    // 1 stop bit; throws EComPortError on failure.
    virtual std::unique_ptr<IKVRPort> Open(const std::string &portName) = 0;
};

// The reply timer; while started it calls TKVRFrm::TimeoutTmrTimer on the engine's thread.
class IKVRTimer {
public:
    virtual ~IKVRTimer() = default;
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;
};

// Data blocks handled since the program started; never reset.
std::int32_t xxx();

class TKVRFrm {
public:
    // The silence after which an exchange ends with "Timeout".
    static constexpr std::chrono::milliseconds MTODone{5000};
    // Replies are handled by length only; a positive value would also handle
    // a reply after this much quiet.
    static constexpr std::chrono::milliseconds MTO{0};
    static constexpr std::chrono::milliseconds kTickInterval{100};

    TKVRFrm(IKVRClock &clock, IKVRPortFactory &ports, IKVRTimer &timer);
    ~TKVRFrm();
    TKVRFrm(const TKVRFrm &) = delete;
    TKVRFrm &operator=(const TKVRFrm &) = delete;

    // Set by the owner before each exchange. Once DoLalala3 has been called
    // the exchange is over: the callback may start the next exchange or
    // destroy the engine.
    std::string PortNumber;  // the device path of the port
    TLogE LogE;
    TDoLalala3 DoLalala3;
    TDoLalala4 DoLalala4;

    // Start operations. Nothing is thrown: a failure (the port cannot be
    // opened, the write is refused) ends the exchange through DoLalala3
    // before they return. Only an exception thrown by DoLalala3 itself passes.
    void GetDataActExecute();
    void SetProgramActExecute(TDateTime StartDate, bool StartManual, TADCRange Range, TADCPeriod Period,
                              std::int32_t ChannelsCount);
    // Ends the running exchange with ECancelException "Cancel"; DoLalala3 is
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
    std::int32_t ML() const;

private:
    IKVRPort &ComPort();
    void ComPortCommandGetData();
    void ComPortCommandSetProgram(TDateTime StartDate, bool StartManual, TADCRange Range, TADCPeriod Period,
                                  std::int32_t ChannelsCount);
    void StartExchange(const std::function<void()> &request);
    std::size_t ComPortRead(std::span<const std::uint8_t> ReadBytes);
    std::size_t HandleDataHeader(std::span<const std::uint8_t> reply);
    std::size_t HandleDataBlock(std::span<const std::uint8_t> buffered);
    std::size_t HandleProgramAck(std::span<const std::uint8_t> reply);
    void FSMDone(TMemoryStream *stream, const std::exception *error);
    void FinishWithResult();
    void Log(const std::string &Message, bool Error = false);

    IKVRClock &FClock;
    IKVRPortFactory &FPorts;
    IKVRTimer &TimeoutTmr;

    Bytes FBuffer;
    TMonotonicClock::time_point BufferDateTime{};
    std::unique_ptr<IKVRPort> FComPort;
    std::unique_ptr<TMemoryStream> ResultStream;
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
