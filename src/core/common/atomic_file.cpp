#include "core/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/common/errors.h"

namespace velinta {

namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kPlainCreationMode = 0666;

std::string CreateError(const std::string &fileName, int err) {
    return "Cannot create file \"" + fileName + "\". " + std::strerror(err);
}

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
    : FFileName(ResolveLinkTarget(requestedName)), FBuffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
    struct stat existing {};
    const bool existed = ::stat(FFileName.c_str(), &existing) == 0;
    // The rename would replace even a file that may not be written (one its
    // owner made read-only to keep it): refuse, as an overwrite in place would.
    if (existed && ::access(FFileName.c_str(), W_OK) != 0) {
        throw EFileError(CreateError(FFileName, errno));
    }
    FTempName = FFileName + ".XXXXXX";
    FFd = ::mkostemp(FTempName.data(), O_CLOEXEC);
    if (FFd < 0) {
        throw EFileError(CreateError(FFileName, errno));
    }
    // Keep the permissions a plain creation would give (mkstemp makes 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(FFd, existed ? (existing.st_mode & kPermissionBits) : (kPlainCreationMode & ~mask));
    // An overwrite keeps the file's owner; after one run as root (for port
    // access) its owner must still be able to save it.
    if (existed && ::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0)) {
        [[maybe_unused]] const int ignored = ::fchown(FFd, existing.st_uid, existing.st_gid);
    }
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
    if (::fsync(FFd) != 0) {
        Fail(errno);
    }
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0) {
        Fail(errno);
    }
    if (::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
        Fail(errno);
    }
    FTempName.clear();
}

void TAtomicFileWriter::Flush() {
    const std::size_t count = FUsed;
    FUsed = 0;
    WriteOut(FBuffer.get(), count);
}

void TAtomicFileWriter::WriteOut(const char *data, std::size_t count) {
    if (FTempName.empty()) {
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
        ::unlink(FTempName.c_str());
        FTempName.clear();
    }
}

}  // namespace velinta
