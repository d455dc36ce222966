#include "core/common/memory_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/common/errors.h"

namespace velinta {

std::size_t TMemoryStream::Read(void *dest, std::size_t count) {
    const std::size_t n = count < Remaining() ? count : Remaining();
    if (n > 0) {
        std::memcpy(dest, FData.data() + FPosition, n);
        FPosition += n;
    }
    return n;
}

void TMemoryStream::ReadBuffer(void *dest, std::size_t count) {
    if (count > Remaining()) {
        throw EReadError();
    }
    Read(dest, count);
}

void TMemoryStream::Write(const void *src, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (FPosition + count > FData.size()) {
        FData.resize(FPosition + count);
    }
    std::memcpy(FData.data() + FPosition, src, count);
    FPosition += count;
}

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string OpenError(const std::string &fileName, int err) {
    return "Cannot open file \"" + fileName + "\". " + std::strerror(err);
}

std::string CreateError(const std::string &fileName, int err) {
    return "Cannot create file \"" + fileName + "\". " + std::strerror(err);
}

}  // namespace

Bytes ReadWholeFile(const std::string &fileName) {
    FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw EFileError(OpenError(fileName, errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw EFileError(OpenError(fileName, errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw EFileError(OpenError(fileName, EISDIR));
    }
    Bytes data;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        data.reserve(static_cast<std::size_t>(st.st_size));
    }
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError("Stream read error: " + fileName + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

namespace {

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

void WriteFileAtomic(const std::string &requestedName, std::span<const std::uint8_t> bytes) {
    const std::string fileName = ResolveLinkTarget(requestedName);
    struct stat existing {};
    const bool existed = ::stat(fileName.c_str(), &existing) == 0;
    // The rename would replace even a file that may not be written (one its
    // owner made read-only to keep it): refuse, as an overwrite in place would.
    if (existed && ::access(fileName.c_str(), W_OK) != 0) {
        throw EFileError(CreateError(fileName, errno));
    }
    std::string tmpl = fileName + ".XXXXXX";
    FileDescriptor fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) {
        throw EFileError(CreateError(fileName, errno));
    }
    // Keep the permissions a plain creation would give (mkstemp makes 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), existed ? (existing.st_mode & 07777) : (0666 & ~mask));
    // An overwrite keeps the file's owner; after one run as root (for port
    // access) its owner must still be able to save it.
    if (existed && ::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0)) {
        [[maybe_unused]] const int ignored = ::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }

    auto fail = [&](int err) {
        ::unlink(tmpl.c_str());
        throw EFileError(CreateError(fileName, err));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) {
        fail(errno);
    }
    if (::close(fd.release()) != 0) {
        fail(errno);
    }
    if (::rename(tmpl.c_str(), fileName.c_str()) != 0) {
        fail(errno);
    }
}

}  // namespace velinta
