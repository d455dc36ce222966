#include "core/common/memory_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/common/atomic_file.h"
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

private:
    int fd_;
};

std::string OpenError(const std::string &fileName, int err) {
    return "Cannot open file \"" + fileName + "\". " + std::strerror(err);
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

void WriteFileAtomic(const std::string &fileName, std::span<const std::uint8_t> bytes) {
    TAtomicFileWriter file(fileName);
    file.Write(bytes);
    file.Commit();
}

}  // namespace velinta
