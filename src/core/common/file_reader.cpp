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

TFileReader::TFileReader(const std::string &fileName, std::size_t maxSize) : FFileName(fileName) {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer before anything is checked.
    FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (FFd < 0) throw EFileError(OpenError(fileName, errno));
    struct stat st {};
    int err = 0;
    if (::fstat(FFd, &st) != 0) {
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    }
    if (err != 0) {
        ::close(FFd);
        throw EFileError(OpenError(fileName, err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(FFd);
        throw EFileError("Not a regular file: " + fileName);
    }
    FSize = static_cast<std::size_t>(st.st_size);
    if (FSize > maxSize) {
        ::close(FFd);
        throw EFileError("File too large: " + fileName + " (" + std::to_string(FSize) + " bytes, at most " +
                         std::to_string(maxSize) + ")");
    }
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
    // The readers go front to back once: let the kernel read ahead generously.
    ::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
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
    // Straight into a buffer of the file's size; what a growing file adds comes in chunks.
    if (file.Size() > file.Position()) {
        const std::size_t size = file.Size() - file.Position();
        data.reserve(size);
        AdviseHugePages(data.data(), data.capacity());
        data.resize(size);
        data.resize(file.Read(data.data(), size));
        if (data.size() < size) return data;
    }
    // Whatever comes beyond the size first seen is read into a chunk of its own: growing the
    // full buffer to look for it would copy the whole file for a read that mostly finds nothing.
    std::vector<std::uint8_t> chunk(kChunk);
    for (;;) {
        const std::size_t n = file.Read(chunk.data(), kChunk);
        data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < kChunk) return data;
    }
}

}  // namespace velinta
