#include "core/common/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/common/errors.h"
#include "core/common/sample_vector.h"

namespace velinta {

namespace {

std::string OpenError(const std::string &fileName, int err) {
    return "Cannot open file \"" + fileName + "\". " + std::strerror(err);
}

}  // namespace

TFileReader::TFileReader(const std::string &fileName) : FFileName(fileName) {
    FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) throw EFileError(OpenError(fileName, errno));
    struct stat st {};
    if (::fstat(FFd, &st) != 0) {
        const int err = errno;
        ::close(FFd);
        throw EFileError(OpenError(fileName, err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(FFd);
        throw EFileError(OpenError(fileName, EISDIR));
    }
    FRegular = S_ISREG(st.st_mode);
    FSize = FRegular ? static_cast<std::size_t>(st.st_size) : 0;
    // The readers go front to back once: let the kernel read ahead generously.
    if (FRegular) ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileReader::~TFileReader() {
    if (FFd >= 0) ::close(FFd);
}

std::size_t TFileReader::Read(void *dest, std::size_t count) {
    auto *out = static_cast<std::uint8_t *>(dest);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(FFd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError("Stream read error: " + FFileName + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    FPosition += done;
    return done;
}

Bytes ReadRest(TFileReader &file) {
    constexpr std::size_t kChunk = 1u << 16;
    Bytes data;
    // A regular file is read straight into a buffer of its size; what a growing file adds, and a
    // pipe's bytes, come in chunks.
    if (file.IsRegular() && file.Size() > file.Position()) {
        const std::size_t size = file.Size() - file.Position();
        data.reserve(size);
        AdviseHugePages(data.data(), data.capacity());
        data.resize(size);
        data.resize(file.Read(data.data(), size));
        if (data.size() < size) return data;
    }
    for (;;) {
        const std::size_t at = data.size();
        data.resize(at + kChunk);
        const std::size_t n = file.Read(data.data() + at, kChunk);
        data.resize(at + n);
        if (n < kChunk) return data;
    }
}

}  // namespace velinta
