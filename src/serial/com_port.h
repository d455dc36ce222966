#pragma once

// The serial port of one exchange with an instrument, over termios.
//
// Usage (owner thread = the thread that creates, writes and destroys):
//
//     TComPort port("/dev/ttyUSB0", br9600, pEven, /*Synchroless=*/false, devices::QtMainThreadPost());
//     port.SetOnRead([this](TReadThread *, std::span<const std::uint8_t> bytes) { ... });
//     port.Write(frame);
//     ...                              // the port closes in its destructor
//
// Delivery of received bytes:
// - Synchroless == false: each chunk (1 to 1024 bytes) is handed to the main thread through the
//   TMainThreadPost given to the constructor, and the read thread waits until OnRead has returned
//   before it reads on. The devices layer's QtMainThreadPost() (src/devices/main_thread_post.h)
//   queues the job on the Qt event loop; tests may post to a queue of their own and run it.
// - Synchroless == true: OnRead runs on the read thread itself; no post function is needed.
//
// Closing is safe from any thread: a delivery that is queued but not yet run finds OnRead empty and
// drops its bytes, a read thread waiting for the main thread is released, and the destructor waits
// for a delivery that is running on another thread to return. Destroying the port from inside its
// own OnRead is allowed when the delivery runs on the main thread (Synchroless == false); with
// Synchroless == true the port must not be destroyed from its OnRead.

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "core/common/errors.h"
#include "serial/line_settings.h"

namespace velinta {

class TReadThread;
class TDeliveryGate;

// How long Write waits for the driver to take more bytes before it gives up.
inline constexpr int kWriteStallTimeoutMs = 5000;

// Receives the bytes of one read (1 to 1024 bytes); Sender is the read thread that read them.
// ReadBytes is valid only during the call.
using TReadEvent = std::function<void(TReadThread *Sender, std::span<const std::uint8_t> ReadBytes)>;

// Puts a job into the main thread's queue and returns without waiting. The job may run at any later
// time, also after the port is gone (it keeps what it needs alive itself), or never (when the event
// loop has ended: the read thread then waits until the port is destroyed). Running the job at once,
// on the calling thread, is also allowed.
using TMainThreadPost = std::function<void(std::function<void()> job)>;

// The error code of a failed open: 5 for a port held by another program (EWOULDBLOCK from flock,
// EBUSY from open or a live lock file), 2 for a missing port (ENOENT, ENODEV, ENXIO), else errnum;
// EIO, whose number is 5, gives -EIO instead, so that it never reads as a busy port.
int ComPortErrorCode(int errnum);

class TComPort {
public:
    // Opens Port (a device path such as /dev/ttyUSB0) for exclusive use, sets the rate, 8 data bits,
    // Parity and one stop bit, discards whatever was queued in either direction and starts the read
    // thread. Throws EComPortError ("Error opening port " + Port with ErrorCode, or one of the setting
    // errors with ErrorCode 0); nothing stays open then. PostToMainThread is required unless
    // Synchroless is true. LockDir is where other programs keep UUCP lock files (LCK..<name>).
    TComPort(const std::string &Port, TBaudRate BaudRate, TParity Parity, bool Synchroless,
             TMainThreadPost PostToMainThread, const std::string &LockDir = kUucpLockDir);
    ~TComPort();

    TComPort(const TComPort &) = delete;
    TComPort &operator=(const TComPort &) = delete;

    // Hands every byte to the driver (continuing after partial writes) and returns without waiting
    // for transmission. Throws EComPortError "Error writing port " + PortName (ErrorCode 0) when the
    // driver refuses the bytes or accepts none for kWriteStallTimeoutMs.
    void Write(std::span<const std::uint8_t> WriteBytes);

    // The receive handler; empty by default, which drops received bytes. Set it right after
    // construction and clear it before you stop listening.
    TReadEvent OnRead() const;
    void SetOnRead(TReadEvent Handler);

    // The device path given to the constructor; the error texts name the port by it.
    const std::string &PortName() const { return FPortName; }

    static inline const std::string kUucpLockDir = "/var/lock";

private:
    friend class TReadThread;

    void CloseHandle() noexcept;

    std::string FPortName;
    int FPort = -1;                          // -1 once closing has begun; guarded by FPortLock
    mutable std::mutex FPortLock;            // held by the read thread only around FIONREAD and read()
    std::shared_ptr<TDeliveryGate> FGate;    // OnRead and the hand-over to the main thread
    std::unique_ptr<TReadThread> FReadThread;
};

}  // namespace velinta
