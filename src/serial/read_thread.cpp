#include "serial/read_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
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

void TReadThread::Execute() noexcept {
    // An error ends the thread without telling the owner: no more bytes arrive, and the protocol
    // above runs into its own time-out.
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
            if (errno == EINTR) continue;
            Fail("Error waiting port " + FComPort.PortName() + " event");
            return;
        }
        if (FTerminated || fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) != 0) {
            if (!ReadQueued()) return;
        } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            // The device went away (unplugged adapter, closed pty master).
            Fail("Error waiting port " + FComPort.PortName() + " event");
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
        lock.unlock();
        Fail("Error clearing port " + FComPort.PortName());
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
            lock.unlock();
            Fail("Error reading port " + FComPort.PortName());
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
