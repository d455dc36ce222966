/*
 * Implements TMemoryStream's reads and writes over its byte vector and position, plus whole-file
 * helpers built on TFileReader and TAtomicFileWriter.
 */
#include "core/common/memory_stream.h"

#include <cstring>

#include "core/common/atomic_file.h"
#include "core/common/errors.h"
#include "core/common/file_reader.h"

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
    // The check comes before the read, so a short stream throws with the position unmoved.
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
        // A position past the end leaves a gap, which resize fills with zeros.
        FData.resize(FPosition + count);
    }
    std::memcpy(FData.data() + FPosition, src, count);
    FPosition += count;
}

Bytes ReadWholeFile(const std::string &fileName) {
    TFileReader file(fileName);
    return ReadRest(file);
}

void WriteFileAtomic(const std::string &fileName, std::span<const std::uint8_t> bytes) {
    TAtomicFileWriter file(fileName);
    file.Write(bytes);
    // If Write throws, Commit is never reached.
    file.Commit();
}

}  // namespace velinta
