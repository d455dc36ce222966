#pragma once

// A real XMODEM sender (lrzsz's sx) on a pty, and a relay that sits between it
// and the receiver's port to damage the line in chosen ways. Header-only so
// that any test folder can use it; posix_openpt needs no extra library.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "serial/write_all.h"

extern char **environ;

namespace velinta::test {

// A pty pair in raw mode. The far end (a program or a relay) uses Master();
// whoever plays the port opens SlavePath(). The pair keeps its own slave
// descriptor so that it stays usable while the port is opened and closed.
class TRawPtyPair {
public:
    TRawPtyPair() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) Fail("posix_openpt");
        char name[128] = {};
        if (::ptsname_r(FMaster, name, sizeof name) != 0) Fail("ptsname_r");
        FSlavePath = name;
        FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FSlave < 0) Fail("open pty slave");
        termios tio{};
        if (::tcgetattr(FSlave, &tio) != 0) Fail("tcgetattr");
        ::cfmakeraw(&tio);
        if (::tcsetattr(FSlave, TCSANOW, &tio) != 0) Fail("tcsetattr");
        ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    }
    ~TRawPtyPair() {
        if (FSlave >= 0) ::close(FSlave);
        if (FMaster >= 0) ::close(FMaster);
    }
    TRawPtyPair(const TRawPtyPair &) = delete;
    TRawPtyPair &operator=(const TRawPtyPair &) = delete;

    int Master() const { return FMaster; }
    int Slave() const { return FSlave; }
    const std::string &SlavePath() const { return FSlavePath; }

private:
    [[noreturn]] static void Fail(const char *what) { throw std::system_error(errno, std::generic_category(), what); }

    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};

// A child program, killed when the object goes so that no test can leave it
// behind. OnLine(): stdin and stdout on one descriptor (a pty slave), in a
// session of its own. Tool(): stdout to a pipe read through FirstLine().
class TChildProcess {
public:
    static TChildProcess OnLine(const std::vector<std::string> &argv, int lineFd) {
        return TChildProcess(argv, lineFd);
    }
    static TChildProcess Tool(const std::vector<std::string> &argv) { return TChildProcess(argv, -1); }

    TChildProcess(TChildProcess &&other) noexcept
        : FPid(std::exchange(other.FPid, -1)), FOut(std::exchange(other.FOut, -1)) {}
    TChildProcess &operator=(TChildProcess &&) = delete;
    TChildProcess(const TChildProcess &) = delete;
    ~TChildProcess() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0) ::close(FOut);
    }

    // The exit code, or nothing when the child is still running after `limit`
    // or died of a signal.
    std::optional<int> WaitExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (FPid > 0) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // The first line a Tool() prints, without its line break; "" on time-out.
    std::string FirstLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (FOut >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{FOut, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char c = 0;
            if (::read(FOut, &c, 1) <= 0) return {};
            if (c == '\n') return line;
            line.push_back(c);
        }
        return {};
    }

private:
    TChildProcess(const std::vector<std::string> &argv, int lineFd) {
        int out[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        if (lineFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, lineFd, 0);
            posix_spawn_file_actions_adddup2(&actions, lineFd, 1);
            // Its own session: the pty it talks on is not our terminal.
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        } else {
            if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        const int rc = ::posix_spawnp(&FPid, args[0], &actions, &attr, args.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (out[1] >= 0) ::close(out[1]);
        FOut = out[0];
        if (rc != 0) {
            FPid = -1;
            throw std::system_error(rc, std::generic_category(), "cannot start " + argv[0]);
        }
    }

    pid_t FPid = -1;
    int FOut = -1;
};

// Line faults the relay produces, each once.
struct TLineFaults {
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t corruptSenderByte = kNone;  // offset in the sender's byte stream to invert
    int dropAck = 0;                        // the n-th ACK (1-based) from the receiver is lost
    int swallowRequests = 0;                // the first n "C" requests never reach the sender
};

// Copies bytes both ways between the sender's pty master and the receiver's
// pty master, applying the faults. Runs on its own thread until destroyed.
class TLineRelay {
public:
    TLineRelay(int senderFd, int receiverFd, TLineFaults faults)
        : FSender(senderFd), FReceiver(receiverFd), FFaults(faults) {
        if (::pipe2(FStop, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
        FThread = std::thread([this] { Run(); });
    }
    ~TLineRelay() {
        const char b = 0;
        (void)!::write(FStop[1], &b, 1);
        FThread.join();
        ::close(FStop[0]);
        ::close(FStop[1]);
    }
    TLineRelay(const TLineRelay &) = delete;
    TLineRelay &operator=(const TLineRelay &) = delete;

    int AcksSeen() const { return FAcks; }
    int NaksSeen() const { return FNaks; }
    int RequestsSeen() const { return FRequests; }
    std::size_t SenderBytes() const { return FSenderBytes; }

private:
    static constexpr std::uint8_t kAckByte = 0x06;
    static constexpr std::uint8_t kNakByte = 0x15;
    static constexpr std::uint8_t kRequestByte = 'C';

    void Run() {
        std::uint8_t buf[4096];
        while (true) {
            pollfd fds[3] = {{FSender, POLLIN, 0}, {FReceiver, POLLIN, 0}, {FStop[0], POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[2].revents != 0) return;
            for (int side = 0; side < 2; ++side) {
                // POLLHUP alone: nobody holds that slave open right now; try again later.
                if ((fds[side].revents & POLLIN) == 0) {
                    if (fds[side].revents != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                const ssize_t n = ::read(fds[side].fd, buf, sizeof buf);
                if (n <= 0) continue;
                std::vector<std::uint8_t> bytes(buf, buf + n);
                if (side == 0) {
                    FromSender(bytes);
                    Pass(FReceiver, bytes);
                } else {
                    FromReceiver(bytes);
                    Pass(FSender, bytes);
                }
            }
        }
    }

    void FromSender(std::vector<std::uint8_t> &bytes) {
        const std::size_t at = FFaults.corruptSenderByte;
        if (at != TLineFaults::kNone && at >= FSenderBytes && at < FSenderBytes + bytes.size()) {
            bytes[at - FSenderBytes] ^= 0xFF;
        }
        FSenderBytes += bytes.size();
    }

    void FromReceiver(std::vector<std::uint8_t> &bytes) {
        std::vector<std::uint8_t> kept;
        for (const std::uint8_t b : bytes) {
            if (b == kAckByte && ++FAcks == FFaults.dropAck) continue;
            if (b == kNakByte) ++FNaks;
            if (b == kRequestByte && ++FRequests <= FFaults.swallowRequests) continue;
            kept.push_back(b);
        }
        bytes.swap(kept);
    }

    // A side that takes nothing for a second, or has gone, drops the rest, as a line does.
    static void Pass(int fd, std::span<const std::uint8_t> bytes) {
        velinta::WriteAll(fd, bytes, std::chrono::seconds(1));
    }

    int FSender;
    int FReceiver;
    TLineFaults FFaults;
    int FStop[2] = {-1, -1};
    std::atomic<int> FAcks{0};
    std::atomic<int> FNaks{0};
    std::atomic<int> FRequests{0};
    std::atomic<std::size_t> FSenderBytes{0};
    std::thread FThread;
};

// lrzsz's XMODEM sender with a 1 s retry time-out (its default is 10 s), so
// that a lost ACK costs one second.
inline std::vector<std::string> SxCommand(const std::string &file) {
    return {"sx", "--xmodem", "-q", "-t", "10", file};
}

// Whether lrzsz is installed; tests that need it skip with a reason otherwise.
inline bool HaveSx() { return std::system("command -v sx >/dev/null 2>&1") == 0; }

// Test content that holds every byte value, so the line must be binary-clean.
inline std::vector<std::uint8_t> MakeBinaryFile(std::size_t size, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto &b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// What an XMODEM sender puts into the last block after the file's end.
inline std::vector<std::uint8_t> PaddedToBlocks(std::vector<std::uint8_t> bytes, std::uint8_t fill = 0x1A) {
    bytes.resize((bytes.size() + 127) / 128 * 128, fill);
    return bytes;
}

}  // namespace velinta::test
