/*
 * Finds which other running process holds a UUCP-style lock on a serial device. It derives the
 * lock file name from the device's resolved path, reads at most kMaxLockFileBytes, parses a text
 * or 4-byte binary PID, and drops it when it is this process or no longer running.
 */
#include "serial/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace velinta {

namespace {

constexpr std::size_t kMaxLockFileBytes = 128;  // a PID line plus a name or two; more is not a lock file

std::optional<pid_t> ParsePid(const char *data, std::size_t size) {
    // A 4-byte file counts as binary only when some byte is neither digit nor white space, so
    // "123\n" is still read as text.
    if (size == sizeof(std::int32_t)) {
        bool text = true;
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (!(std::isdigit(c) || std::isspace(c))) text = false;
        }
        if (!text) {
            std::int32_t pid = 0;
            std::memcpy(&pid, data, sizeof pid);
            return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
        }
    }
    const std::string textData(data, size);
    const char *begin = textData.c_str();
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(begin, &end, 10);
    // strtol skips leading white space and stops at the first non-digit, so "  4321\nminicom\n"
    // gives 4321.
    if (end == begin || errno != 0 || pid <= 0 || pid > INT32_MAX) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Signal 0 only probes the process; EPERM means it exists under another user.
bool ProcessAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string UucpLockFileName(const std::string &DevicePath) {
    std::error_code ec;
    std::string path = std::filesystem::canonical(DevicePath, ec).string();
    // A path that cannot be resolved, such as a missing device, is used as given.
    if (ec) path = DevicePath;
    const std::string devPrefix = "/dev/";
    std::string name = path.rfind(devPrefix, 0) == 0 ? path.substr(devPrefix.size()) : path;
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    for (char &c : name) {
        if (c == '/') c = '_';
    }
    return "LCK.." + name;
}

std::optional<pid_t> UucpLockOwner(const std::string &LockDir, const std::string &DevicePath) {
    const std::string lockPath = LockDir + "/" + UucpLockFileName(DevicePath);
    // With O_NOFOLLOW, a lock file that is a symbolic link fails to open and counts as no lock.
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::array<char, kMaxLockFileBytes> buf{};
    const ssize_t n = read(fd, buf.data(), buf.size());
    close(fd);
    if (n <= 0) return std::nullopt;
    const auto pid = ParsePid(buf.data(), static_cast<std::size_t>(n));
    if (!pid || *pid == getpid() || !ProcessAlive(*pid)) return std::nullopt;
    return pid;
}

}  // namespace velinta
