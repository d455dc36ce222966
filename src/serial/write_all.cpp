/*
 * Pushes a whole buffer through a non-blocking descriptor, alternating write() with poll() for
 * POLLOUT while the queue is full, and reports the outcome as an errno-style code.
 */
#include "serial/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace velinta {

int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds stall) {
    // The limit applies to each wait separately, so a 500 ms stall may still let the whole write
    // take longer.
    const int timeout = stall.count() < 0 ? -1 : static_cast<int>(stall.count());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The queue is full: wait until it takes more.
            pollfd out{fd, POLLOUT, 0};
            const int ready = poll(&out, 1, timeout);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return errno;
            if (ready == 0) return ETIMEDOUT;
            if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return EIO;
            continue;
        }
        // A write() that returns 0 for a non-empty request counts as EIO.
        return n < 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace velinta
