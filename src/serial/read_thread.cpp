#include "serial/read_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/common/errors.h"
#include "serial/com_port.h"
#include "serial/delivery_gate.h"

namespace velinta {

TReadThread::TReadThread(TComPort &ComPort, TDeliveryGate &Gate, bool Synchroless)
    : FComPort(ComPort), FGate(Gate), FSynchroless(Synchroless) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw EComPortError("Error creating read event", 0);
    FWakeRead = fds[0];
    FWakeWrite = fds[1];
    try {
        FThread = std::thread([this] { Execute(); });
    } catch (const std::system_error &) {
        close(FWakeRead);
        close(FWakeWrite);
        throw EComPortError("Error creating read event", 0);
    }
}

TReadThread::~TReadThread() {
    Terminate();
    WaitFor();
    close(FWakeRead);
    close(FWakeWrite);
}

void TReadThread::Terminate() noexcept {
    FTerminated = true;
    // One byte is enough: the pipe is never drained, so it stays readable for every later poll.
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = write(FWakeWrite, &wake, 1);
}

void TReadThread::WaitFor() noexcept {
    if (FThread.joinable()) FThread.join();
}

std::string TReadThread::ErrorMessage() const {
    std::lock_guard lock(FErrorLock);
    return FErrorMessage;
}

void TReadThread::Fail(const std::string &Message) {
    std::lock_guard lock(FErrorLock);
    FErrorMessage = Message;
}

namespace {

// What poll() said about a line that has nothing to read.
std::string PollTrouble(short revents) {
    if ((revents & POLLHUP) != 0) return "hang-up";
    if ((revents & POLLERR) != 0) return "line error";
    return "invalid descriptor";
}

}  // namespace

void TReadThread::LineLost(std::string Message, int ErrorNumber) {
    if (ErrorNumber != 0) Message += ": " + std::generic_category().message(ErrorNumber);
    Fail(Message);
    FGate.DeliverError(this, TLineError{std::move(Message), ErrorNumber});
}

void TReadThread::Execute() noexcept {
    // The line's end has been reported through the gate by then; what is caught here is a
    // handler's own error, which its owner knows already.
    try {
        ReadLoop();
    } catch (const std::exception &e) {
        Fail(e.what());
    } catch (...) {
        Fail("Error reading port " + FComPort.PortName());
    }
}

void TReadThread::ReadLoop() {
    while (!FTerminated) {
        int port = -1;
        {
            std::lock_guard lock(FComPort.FPortLock);
            port = FComPort.FPort;
        }
        if (port < 0) return;
        pollfd fds[2] = {{port, POLLIN, 0}, {FWakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            LineLost("Error waiting port " + FComPort.PortName() + " event", error);
            return;
        }
        if (FTerminated || fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) != 0) {
            if (!ReadQueued()) return;
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            // The device went away (unplugged adapter, closed pty master).
            LineLost("Error waiting port " + FComPort.PortName() + " event: " + PollTrouble(fds[0].revents), 0);
            return;
        }
    }
}

bool TReadThread::ReadQueued() {
    std::unique_lock lock(FComPort.FPortLock);
    const int port = FComPort.FPort;
    if (port < 0) return false;
    int queued = 0;
    if (ioctl(port, FIONREAD, &queued) != 0) {
        // A hung-up tty refuses every ioctl with EIO.
        const int error = errno;
        lock.unlock();
        LineLost("Error reading port " + FComPort.PortName(), error);
        return false;
    }
    // Readable with nothing queued happens at a hang-up: one read tells end of file from a race.
    const bool probe = queued <= 0;
    std::size_t remaining = probe ? kReadBufferSize : static_cast<std::size_t>(queued);
    while (remaining > 0) {
        const ssize_t n = read(port, FBuf.data(), std::min(kReadBufferSize, remaining));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            const int error = n < 0 ? errno : 0;
            lock.unlock();
            // End of file on a tty: the line hung up.
            LineLost("Error reading port " + FComPort.PortName() + (n == 0 ? ": hang-up" : ""), error);
            return false;
        }
        FRead = static_cast<std::size_t>(n);
        lock.unlock();
        if (FTerminated) return false;
        FGate.Deliver(this, std::vector<std::uint8_t>(FBuf.begin(), FBuf.begin() + static_cast<std::ptrdiff_t>(FRead)));
        if (probe) return true;
        remaining -= std::min(remaining, FRead);
        lock.lock();
        if (FComPort.FPort < 0 || FTerminated) return false;
    }
    return true;
}

}  // namespace velinta
