#include "serial/com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "serial/delivery_gate.h"
#include "serial/read_thread.h"
#include "serial/uucp_lock.h"
#include "serial/write_all.h"

namespace velinta {

namespace {

// Closes the descriptor unless released, so a failed open leaves nothing behind.
class TOpenPort {
public:
    explicit TOpenPort(int fd) : FFd(fd) {}
    ~TOpenPort() {
        if (FFd >= 0) close(FFd);
    }
    TOpenPort(const TOpenPort &) = delete;
    TOpenPort &operator=(const TOpenPort &) = delete;
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

}  // namespace

int ComPortErrorCode(int errnum) {
    switch (errnum) {
    case EWOULDBLOCK:
    case EBUSY: return kPortErrorBusy;
    case ENOENT:
    case ENODEV:
    case ENXIO: return kPortErrorMissing;
    // The system's number of an I/O error is 5, the code of a busy port; negated it stays non-zero
    // without telling the user that another program holds the port.
    case EIO: return -EIO;
    default: return errnum != 0 ? errnum : -EIO;
    }
}

TComPort::TComPort(const std::string &Port, TBaudRate BaudRate, TParity Parity, bool Synchroless,
                   TMainThreadPost PostToMainThread, const std::string &LockDir)
    : FPortName(Port) {
    if (!Synchroless && !PostToMainThread) {
        throw EAssertionFailed("TComPort: delivery on the main thread needs a post function");
    }
    const std::string openError = "Error opening port " + FPortName;
    const std::string stateError = "Error setting port " + FPortName + " state";

    // Looked at before opening: opening a tty may toggle its modem lines under the other program.
    if (UucpLockOwner(LockDir, FPortName)) throw EComPortError(openError, kPortErrorBusy);

    TOpenPort port(open(FPortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (port.Get() < 0) throw EComPortError(openError, ComPortErrorCode(errno));
    if (flock(port.Get(), LOCK_EX | LOCK_NB) != 0) throw EComPortError(openError, ComPortErrorCode(errno));
    if (ioctl(port.Get(), TIOCEXCL) != 0) throw EComPortError(openError, ComPortErrorCode(errno));

    if (!ConfigureLine(port.Get(), BaudRate, Parity)) throw EComPortError(stateError, 0);
    if (tcflush(port.Get(), TCIOFLUSH) != 0) throw EComPortError("Error purging port " + FPortName, 0);

    FPort = port.Release();
    FGate = std::make_shared<TDeliveryGate>(Synchroless ? TMainThreadPost{} : std::move(PostToMainThread));
    try {
        FReadThread = std::make_unique<TReadThread>(*this, *FGate, Synchroless);
    } catch (...) {
        CloseHandle();
        throw;
    }
}

TComPort::~TComPort() {
    FGate->Close();            // a delivery queued for the main thread now drops its bytes
    FReadThread->Terminate();  // stop and wake
    CloseHandle();
    FReadThread->WaitFor();
    FReadThread.reset();
}

void TComPort::CloseHandle() noexcept {
    std::lock_guard lock(FPortLock);
    if (FPort < 0) return;
    const int port = std::exchange(FPort, -1);
    // Exclusive mode outlives this descriptor on a tty that someone else still holds open.
    ioctl(port, TIOCNXCL);
    close(port);
}

TReadEvent TComPort::OnRead() const { return FGate->Handler(); }

void TComPort::SetOnRead(TReadEvent Handler) { FGate->SetHandler(std::move(Handler)); }

void TComPort::SetOnRead(TBytesEvent Handler) {
    if (!Handler) {
        SetOnRead(nullptr);
        return;
    }
    SetOnRead([Handler = std::move(Handler)](TReadThread *, std::span<const std::uint8_t> bytes) { Handler(bytes); });
}

TLineErrorEvent TComPort::OnError() const { return FGate->ErrorHandler(); }

void TComPort::SetOnError(TLineErrorEvent Handler) { FGate->SetErrorHandler(std::move(Handler)); }

void TComPort::SetOnLost(TLostEvent Handler) {
    if (!Handler) {
        SetOnError(nullptr);
        return;
    }
    SetOnError([Handler = std::move(Handler)](TReadThread *, const TLineError &error) { Handler(error.Message); });
}

std::optional<std::string> TComPort::LineLost() const {
    // FPort changes only on the owner thread, which is the caller.
    if (FPort < 0) return std::nullopt;
    pollfd line{FPort, 0, 0};  // POLLHUP and POLLERR are reported without being asked for
    if (poll(&line, 1, 0) <= 0 || (line.revents & (POLLHUP | POLLERR)) == 0) return std::nullopt;
    const char *trouble = (line.revents & POLLHUP) != 0 ? "hang-up" : "line error";
    return "Error writing port " + FPortName + ": " + trouble;
}

void TComPort::Write(std::span<const std::uint8_t> WriteBytes) {
    if (WriteAll(FPort, WriteBytes, kWriteStallTimeout) != 0) throw EComPortError("Error writing port " + FPortName, 0);
}

}  // namespace velinta
