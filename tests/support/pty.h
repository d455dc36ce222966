#pragma once

// A pseudo-terminal pair for tests that need a real serial device: the code under test opens
// SlavePath() like any port, the test plays the instrument on Master().

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "serial/write_all.h"

namespace velinta::test {

class TPty {
public:
    TPty() {
        char name[256] = {};
        if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(), "openpty");
        }
        FSlavePath = name;
        fcntl(FMaster, F_SETFD, FD_CLOEXEC);
        fcntl(FSlave, F_SETFD, FD_CLOEXEC);
        fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
        // The master side must not translate what the instrument stand-in sends or receives.
        MakeRaw(FMaster);
    }
    ~TPty() {
        CloseMaster();
        CloseSlave();
    }
    TPty(const TPty &) = delete;
    TPty &operator=(const TPty &) = delete;

    int Master() const { return FMaster; }
    // The test's own descriptor of the slave; it keeps the pair alive while the code under test
    // opens and closes the slave, and lets the test inspect the slave's settings and queue.
    int Slave() const { return FSlave; }
    const std::string &SlavePath() const { return FSlavePath; }

    void CloseMaster() {
        if (FMaster >= 0) close(FMaster);
        FMaster = -1;
    }
    void CloseSlave() {
        if (FSlave >= 0) close(FSlave);
        FSlave = -1;
    }

    static void MakeRaw(int fd) {
        termios tio{};
        if (tcgetattr(fd, &tio) != 0) throw std::system_error(errno, std::generic_category(), "tcgetattr");
        cfmakeraw(&tio);
        if (tcsetattr(fd, TCSANOW, &tio) != 0) throw std::system_error(errno, std::generic_category(), "tcsetattr");
    }

    // Writes all bytes to the master, waiting while the pty's buffer is full.
    void WriteMaster(std::span<const std::uint8_t> bytes,
                     std::chrono::milliseconds stall = std::chrono::seconds(10)) const {
        const int error = WriteAll(FMaster, bytes, stall);
        if (error == ETIMEDOUT) throw std::runtime_error("pty master write stalled");
        if (error != 0) throw std::system_error(error, std::generic_category(), "write to pty master");
    }
    void WriteMaster(const std::string &text) const {
        WriteMaster(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
    }

    // Reads from the master until count bytes came or nothing came for `quiet`.
    std::vector<std::uint8_t> ReadMaster(std::size_t count,
                                         std::chrono::milliseconds quiet = std::chrono::seconds(10)) const {
        std::vector<std::uint8_t> out;
        std::uint8_t buf[4096];
        while (out.size() < count) {
            pollfd p{FMaster, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
            const ssize_t n = read(FMaster, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0) {
                out.insert(out.end(), buf, buf + n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            } else {
                break;
            }
        }
        return out;
    }

    // Bytes waiting in the slave's input queue (sent by the master, not yet read by anyone).
    int SlaveQueued() const {
        int queued = 0;
        if (ioctl(FSlave, FIONREAD, &queued) != 0) return -1;
        return queued;
    }

    // Waits until the slave's input queue holds at least count bytes; false on time-out.
    bool WaitSlaveQueued(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (SlaveQueued() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            usleep(1000);
        }
        return true;
    }

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};

}  // namespace velinta::test
