#pragma once

// The serial port of one exchange with an instrument, over termios.
//
// Usage (owner thread = the thread that creates, writes and destroys):
//
//     TComPort port("/dev/ttyUSB0", br9600, pEven, /*Synchroless=*/false, QtMainThreadPost());
//     port.SetOnRead([this](TReadThread *, std::span<const std::uint8_t> bytes) { ... });
//     port.SetOnError([this](TReadThread *, const TLineError &error) { ... });   // the device is gone
//     port.Write(frame);
//     ...                              // the port closes in its destructor
//
// The instrument protocols see the port through IBytePort: received bytes without their Sender
// (SetOnRead with a TBytesEvent) and the line's end as its message (SetOnLost).
//
// Delivery of received bytes:
// - Synchroless == false: each chunk (1 to 1024 bytes) is handed to the main thread through the
//   TMainThreadPost given to the constructor, and the read thread waits until OnRead has returned
//   before it reads on. The devices layer's QtMainThreadPost() (src/devices/main_thread_post.h)
//   queues the job on the Qt event loop; tests may post to a queue of their own and run it.
// - Synchroless == true: OnRead runs on the read thread itself; no post function is needed.
//
// When the device goes away (hang-up, a driver error, a failed read) the read thread ends and hands
// the reason to OnError exactly the way it hands over bytes: after every chunk read before it, on
// the same thread, and it waits for OnError to return as well. Only closing the port ends the read
// thread without a report.
//
// Closing is safe from any thread: a delivery that is queued but not yet run finds OnRead empty and
// drops its bytes, a read thread waiting for the main thread is released, and the destructor waits
// for a delivery that is running on another thread to return. Destroying the port from inside its
// own OnRead or OnError is allowed when the delivery runs on the main thread (Synchroless == false);
// with Synchroless == true the port must not be destroyed from either.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/common/errors.h"
#include "core/protocol/byte_port.h"
#include "serial/line_settings.h"

namespace velinta {

class TReadThread;
class TDeliveryGate;

// How long Write waits for the driver to take more bytes before it gives up.
inline constexpr std::chrono::milliseconds kWriteStallTimeout{5000};

// Receives the bytes of one read (1 to 1024 bytes); Sender is the read thread that read them.
// ReadBytes is valid only during the call.
using TReadEvent = std::function<void(TReadThread *Sender, std::span<const std::uint8_t> ReadBytes)>;

// Why the read thread stopped listening to a port that is still open.
struct TLineError {
    // Names the port and gives the system's reason ("Error reading port /dev/ttyUSB0: Input/output
    // error", "Error waiting port /dev/ttyUSB0 event: hang-up").
    std::string Message;
    // errno of the call that failed; 0 when poll() itself reported the hang-up or error.
    int ErrorNumber = 0;
};

// Receives the end of the line; Sender is the read thread, which ends after the call.
using TLineErrorEvent = std::function<void(TReadThread *Sender, const TLineError &Error)>;

// Puts a job into the main thread's queue and returns without waiting. The job may run at any later
// time, also after the port is gone (it keeps what it needs alive itself), or never (when the event
// loop has ended: the read thread then waits until the port is destroyed). Running the job at once,
// on the calling thread, is also allowed.
using TMainThreadPost = std::function<void(std::function<void()> job)>;

// The error code of a failed open: 5 for a port held by another program (EWOULDBLOCK from flock,
// EBUSY from open or a live lock file), 2 for a missing port (ENOENT, ENODEV, ENXIO), else errnum;
// EIO, whose number is 5, gives -EIO instead, so that it never reads as a busy port.
int ComPortErrorCode(int errnum);

class TComPort final : public IBytePort {
public:
    // Opens Port (a device path such as /dev/ttyUSB0) for exclusive use, sets the rate, 8 data bits,
    // Parity and one stop bit, discards whatever was queued in either direction and starts the read
    // thread. Throws EComPortError ("Error opening port " + Port with ErrorCode, or one of the setting
    // errors with ErrorCode 0); nothing stays open then. PostToMainThread is required unless
    // Synchroless is true. LockDir is where other programs keep UUCP lock files (LCK..<name>).
    TComPort(const std::string &Port, TBaudRate BaudRate, TParity Parity, bool Synchroless,
             TMainThreadPost PostToMainThread, const std::string &LockDir = kUucpLockDir);
    ~TComPort() override;

    TComPort(const TComPort &) = delete;
    TComPort &operator=(const TComPort &) = delete;

    // Hands every byte to the driver (continuing after partial writes) and returns without waiting
    // for transmission. Throws EComPortError "Error writing port " + PortName (ErrorCode 0) when the
    // driver refuses the bytes or accepts none for kWriteStallTimeout.
    void Write(std::span<const std::uint8_t> WriteBytes) override;

    // The receive handler; empty by default, which drops received bytes. Set it right after
    // construction and clear it before you stop listening.
    TReadEvent OnRead() const;
    void SetOnRead(TReadEvent Handler);
    // The same handler without the Sender.
    void SetOnRead(TBytesEvent Handler) override;
    void SetOnRead(std::nullptr_t) { SetOnRead(TReadEvent()); }

    // The handler of the line's end; empty by default, which drops the report. Delivered like OnRead.
    TLineErrorEvent OnError() const;
    void SetOnError(TLineErrorEvent Handler);
    // The same handler, given only the error's Message.
    void SetOnLost(TLostEvent Handler) override;

    // Why the line is gone ("Error writing port /dev/ttyUSB0: hang-up") when the device has hung up
    // (adapter unplugged, pty master closed); nothing while it is there. Lets the owner tell a
    // vanished device from another write failure: Write reports both as the same write error.
    // Owner thread only.
    std::optional<std::string> LineLost() const override;

    // The device path given to the constructor; the error texts name the port by it.
    const std::string &PortName() const { return FPortName; }

    static inline const std::string kUucpLockDir = "/var/lock";

private:
    friend class TReadThread;

    void CloseHandle() noexcept;

    std::string FPortName;
    int FPort = -1;                        // -1 once closing has begun; guarded by FPortLock
    mutable std::mutex FPortLock;          // held by the read thread only around FIONREAD and read()
    std::shared_ptr<TDeliveryGate> FGate;  // OnRead and the hand-over to the main thread
    std::unique_ptr<TReadThread> FReadThread;
};

}  // namespace velinta
