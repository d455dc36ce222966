#include "core/common/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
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

// Dot-prefixed, so that it stays out of listings while it exists; the X's become random letters.
constexpr char kTemporaryPrefix[] = ".velinta-";
constexpr int kTemporaryRandomChars = 6;
constexpr int kTemporaryAttempts = 100;
// As many links in a row as the kernel follows before it reports a loop.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for links in shared folders (protected_symlinks): in a sticky folder that
// everybody may write, a link is followed only when it belongs to the user or to the folder's
// owner. Saving through another user's link there would let that user pick which of our files
// is replaced.
void CheckLinkMayBeFollowed(const std::string &link, const struct stat &linkStat) {
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (shared && linkStat.st_uid != ::geteuid() && linkStat.st_uid != folder.st_uid) {
        throw EFileError("Ссылка в общей папке принадлежит другому пользователю: " + link);
    }
}

// Follows the links at `requested` one by one, each checked as the kernel would check it, to
// what they lead to; `target` receives its lstat. Throws for a link that may not be followed, a
// loop, and a chain that ends nowhere.
std::string FollowLinks(const std::string &requested, struct stat &target) {
    std::string path = requested;
    for (int hop = 0;; ++hop) {
        if (::lstat(path.c_str(), &target) != 0) {
            if (errno == ENOENT) throw EFileError(CreateError(requested, "The symbolic link leads to no file."));
            throw EFileError(CreateError(requested, errno));
        }
        if (!S_ISLNK(target.st_mode)) return path;
        if (hop == kMaxLinkHops) throw EFileError(CreateError(requested, ELOOP));
        CheckLinkMayBeFollowed(path, target);
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0) throw EFileError(CreateError(requested, errno));
        to.resize(static_cast<std::size_t>(n));
        path = !to.empty() && to[0] == '/' ? to : FolderOf(path) + "/" + to;
    }
}

// The file's real name, its folders' links resolved, so that the temporary file lands beside it.
std::string RealName(const std::string &path) {
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string name(resolved);
    std::free(resolved);
    return name;
}

std::string RandomLetters(int count) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string out(static_cast<std::size_t>(count), 'x');
    for (char &c : out) c = kLetters[pick(random)];
    return out;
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
    FLink = S_ISLNK(here.st_mode);
    struct stat target = here;
    const std::string followed = FLink ? FollowLinks(requestedName, target) : requestedName;
    if (S_ISREG(target.st_mode)) {
        // A link is written through: the file it points at is replaced and the link stays, as
        // with any editor that saves in place.
        if (FLink) FFileName = RealName(followed);
        // The rename would replace even a file that may not be written (one its
        // owner made read-only to keep it): refuse, as an overwrite in place would.
        if (::access(FFileName.c_str(), W_OK) != 0) throw EFileError(CreateError(FFileName, errno));
        OpenTemporary(&target);
        return;
    }
    // A terminal, /dev/null, a FIFO: what is there stays, and the bytes go to it as they come.
    if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode) || S_ISSOCK(target.st_mode)) {
        if (FLink) FFileName = followed;
        OpenInPlace();
        return;
    }
    throw EFileError(
        CreateError(requestedName, S_ISDIR(target.st_mode) ? std::strerror(EISDIR) : "It is no file, device or FIFO."));
}

void TAtomicFileWriter::OpenTemporary(const struct ::stat *existing) {
    if (existing != nullptr) {
        // Held open until the commit, so that its inode number cannot pass to a file put in its place.
        FReplacedFd = ::open(FFileName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {};
        if (FReplacedFd < 0 || ::fstat(FReplacedFd, &held) != 0) {
            const int err = errno;
            Discard();
            throw EFileError(CreateError(FFileName, err));
        }
        FReplaced = true;
        FReplacedDevice = held.st_dev;
        FReplacedInode = held.st_ino;
    }
    // A short name in the target's folder: the rename must not cross file systems, and a target
    // whose own name is near the system's limit must still find room for it.
    const std::size_t slash = FFileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : FFileName.substr(0, slash + 1);
    for (int attempt = 0;; ++attempt) {
        FTempName = folder + kTemporaryPrefix + RandomLetters(kTemporaryRandomChars);
        // Registered for removal before it exists: no signal can come between the two.
        FSignalSlot = TTemporaryFiles::Add(FTempName);
        FFd = ::open(FTempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FFd >= 0) break;
        const int err = errno;
        TTemporaryFiles::Remove(FSignalSlot);
        FSignalSlot = -1;
        FTempName.clear();
        if (err != EEXIST || attempt + 1 == kTemporaryAttempts) throw EFileError(CreateError(FFileName, err));
    }
    // Keep the permissions a plain creation would give (the temporary file is made 0600).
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
    // Not blocking: a FIFO without a reader fails at once instead of hanging the program. A name
    // that was no link when it was looked at is not followed should one have been put there since.
    const int noFollow = FLink ? 0 : O_NOFOLLOW;
    FFd = ::open(FFileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow);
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
    ReplaceTarget();
    TTemporaryFiles::Remove(FSignalSlot);
    FTempName.clear();
    Discard();
}

// The file checked when the save began is the one replaced: an existing one is exchanged with the
// new file, which leaves it at the temporary name to be looked at (and put back, were it another
// one now); a name that was free is taken only while it still is.
void TAtomicFileWriter::ReplaceTarget() {
    const unsigned flags = FReplaced ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, FTempName.c_str(), AT_FDCWD, FFileName.c_str(), flags) != 0) {
        // A file system without these renames gets the plain one.
        if (errno != EINVAL && errno != ENOSYS) Fail(errno);
        if (::rename(FTempName.c_str(), FFileName.c_str()) != 0) Fail(errno);
        return;
    }
    if (!FReplaced) return;
    struct stat old {};
    const bool same =
        ::lstat(FTempName.c_str(), &old) == 0 && old.st_dev == FReplacedDevice && old.st_ino == FReplacedInode;
    if (!same) {
        ::renameat2(AT_FDCWD, FTempName.c_str(), AT_FDCWD, FFileName.c_str(), RENAME_EXCHANGE);
        FailWith("The file was replaced by another one while it was being saved.");
    }
    // The old file now has the temporary name; the clean-up removes it.
    ::unlink(FTempName.c_str());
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

void TAtomicFileWriter::Fail(int err) { FailWith(std::strerror(err)); }

void TAtomicFileWriter::FailWith(const char *reason) {
    Discard();
    throw EFileError(CreateError(FFileName, reason));
}

void TAtomicFileWriter::Discard() noexcept {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (FReplacedFd >= 0) {
        ::close(FReplacedFd);
        FReplacedFd = -1;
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
