#include "core/common/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/common/errors.h"

namespace velinta {

namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kPlainCreationMode = 0666;

std::string CreateError(const std::string &fileName, const char *reason) {
    return "Cannot create file \"" + fileName + "\". " + reason;
}

std::string CreateError(const std::string &fileName, int err) { return CreateError(fileName, std::strerror(err)); }

// Dot-prefixed, so that it stays out of listings while it exists.
constexpr char kTemporaryPattern[] = ".velinta-XXXXXX";

// A symbolic link is written through: the file it points at is replaced and
// the link stays, as with any editor that saves in place.
std::string ResolveLinkTarget(const std::string &fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return fileName;
    }
    char *resolved = ::realpath(fileName.c_str(), nullptr);
    if (resolved == nullptr) {
        return fileName;
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::string &requestedName)
    : FFileName(requestedName), FBuffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
    struct stat here {};
    if (::lstat(requestedName.c_str(), &here) != 0) {
        if (errno != ENOENT) throw EFileError(CreateError(requestedName, errno));
        OpenTemporary(nullptr);
        return;
    }
    struct stat target = here;
    if (S_ISLNK(here.st_mode) && ::stat(requestedName.c_str(), &target) != 0) {
        throw EFileError(CreateError(requestedName, "The symbolic link leads to no file."));
    }
    if (S_ISREG(target.st_mode)) {
        FFileName = ResolveLinkTarget(requestedName);
        // The rename would replace even a file that may not be written (one its
        // owner made read-only to keep it): refuse, as an overwrite in place would.
        if (::access(FFileName.c_str(), W_OK) != 0) throw EFileError(CreateError(FFileName, errno));
        OpenTemporary(&target);
        return;
    }
    // A terminal, /dev/null, a FIFO: what is there stays, and the bytes go to it as they come.
    if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode) || S_ISSOCK(target.st_mode)) {
        OpenInPlace();
        return;
    }
    throw EFileError(
        CreateError(requestedName, S_ISDIR(target.st_mode) ? std::strerror(EISDIR) : "It is no file, device or FIFO."));
}

void TAtomicFileWriter::OpenTemporary(const struct ::stat *existing) {
    // A short name in the target's folder: the rename must not cross file systems, and a target
    // whose own name is near the system's limit must still find room for it.
    const std::size_t slash = FFileName.rfind('/');
    FTempName = (slash == std::string::npos ? std::string() : FFileName.substr(0, slash + 1)) + kTemporaryPattern;
    FFd = ::mkostemp(FTempName.data(), O_CLOEXEC);
    if (FFd < 0) {
        const int err = errno;
        FTempName.clear();
        throw EFileError(CreateError(FFileName, err));
    }
    FSignalSlot = TTemporaryFiles::Add(FTempName);
    // Keep the permissions a plain creation would give (mkstemp makes 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(FFd, existing != nullptr ? (existing->st_mode & kPermissionBits) : (kPlainCreationMode & ~mask));
    // An overwrite keeps the file's owner; after one run as root (for port
    // access) its owner must still be able to save it.
    if (existing != nullptr && ::geteuid() == 0 && (existing->st_uid != 0 || existing->st_gid != 0)) {
        [[maybe_unused]] const int ignored = ::fchown(FFd, existing->st_uid, existing->st_gid);
    }
}

void TAtomicFileWriter::OpenInPlace() {
    // Not blocking: a FIFO without a reader fails at once instead of hanging the program.
    FFd = ::open(FFileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (FFd < 0) throw EFileError(CreateError(FFileName, errno));
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
    FInPlace = true;
}

TAtomicFileWriter::~TAtomicFileWriter() { Discard(); }

void TAtomicFileWriter::Write(const void *data, std::size_t count) {
    const char *bytes = static_cast<const char *>(data);
    if (count <= kBufferSize - FUsed) {
        std::memcpy(FBuffer.get() + FUsed, bytes, count);
        FUsed += count;
        return;
    }
    Flush();
    if (count >= kBufferSize) {
        // Nothing gained by copying a large block through the buffer.
        WriteOut(bytes, count);
        return;
    }
    std::memcpy(FBuffer.get(), bytes, count);
    FUsed = count;
}

std::span<char> TAtomicFileWriter::FreeSpace(std::size_t minimum) {
    if (minimum > kBufferSize) {
        throw EAssertionFailed("TAtomicFileWriter::FreeSpace: more than the buffer holds");
    }
    if (kBufferSize - FUsed < minimum) {
        Flush();
    }
    return {FBuffer.get() + FUsed, kBufferSize - FUsed};
}

void TAtomicFileWriter::Advance(std::size_t count) {
    if (count > kBufferSize - FUsed) {
        throw EAssertionFailed("TAtomicFileWriter::Advance: beyond the free space");
    }
    FUsed += count;
}

void TAtomicFileWriter::Commit() {
    Flush();
    if (FInPlace) {
        const int fd = std::exchange(FFd, -1);
        if (::close(fd) != 0) Fail(errno);
        return;
    }
    if (::fsync(FFd) != 0) {
        Fail(errno);
    }
    const int fd = std::exchange(FFd, -1);
    if (::close(fd) != 0) {
        Fail(errno);
    }
    if (::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
        Fail(errno);
    }
    TTemporaryFiles::Remove(FSignalSlot);
    FTempName.clear();
}

void TAtomicFileWriter::Flush() {
    const std::size_t count = FUsed;
    FUsed = 0;
    WriteOut(FBuffer.get(), count);
}

void TAtomicFileWriter::WriteOut(const char *data, std::size_t count) {
    if (FFd < 0) {
        // Committed already, or failed: there is no file to write to.
        Fail(EBADF);
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FFd, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TAtomicFileWriter::Fail(int err) {
    Discard();
    throw EFileError(CreateError(FFileName, err));
}

void TAtomicFileWriter::Discard() noexcept {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTempName.empty()) {
        TTemporaryFiles::Remove(FSignalSlot);
        ::unlink(FTempName.c_str());
        FTempName.clear();
    }
}

// --- Removal on a fatal signal -------------------------------------------

namespace {

// Filled and emptied by the writers, read by the signal handler: only lock-free atomics and
// fixed buffers, so that the handler stays async-signal-safe.
struct TTemporarySlot {
    std::atomic<bool> Used{false};
    char Path[PATH_MAX];
};
constexpr int kTemporarySlots = 16;
TTemporarySlot gTemporary[kTemporarySlots];
std::atomic<bool> gSlotClaim[kTemporarySlots];

extern "C" void RemoveTemporariesAndDie(int sig) {
    for (TTemporarySlot &slot : gTemporary) {
        if (slot.Used.load(std::memory_order_acquire)) ::unlink(slot.Path);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

int TTemporaryFiles::Add(const std::string &path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        bool free = false;
        if (!gSlotClaim[i].compare_exchange_strong(free, true)) continue;
        std::memcpy(gTemporary[i].Path, path.c_str(), path.size() + 1);
        gTemporary[i].Used.store(true, std::memory_order_release);
        return i;
    }
    return -1;  // more saves at once than slots: that one is not removed on a signal
}

void TTemporaryFiles::Remove(int slot) {
    if (slot < 0 || slot >= kTemporarySlots) return;
    gTemporary[slot].Used.store(false, std::memory_order_release);
    gSlotClaim[slot].store(false);
}

void TTemporaryFiles::RemoveOnFatalSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &action, nullptr);
}

bool IsSameFile(const std::string &a, const std::string &b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace velinta
