#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velinta {

using Bytes = std::vector<std::uint8_t>;

// An in-memory byte stream with a position, as the readers and the record
// exchange them. Readers take the remaining bytes as a span and parse them
// in one pass; Read/ReadBuffer exist for small headers.
class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(Bytes bytes) : FData(std::move(bytes)) {}

    std::size_t Size() const { return FData.size(); }
    std::size_t Position() const { return FPosition; }
    // Positions beyond the end are allowed, as for any seekable stream; reads there return nothing.
    void Seek(std::size_t position) { FPosition = position; }
    std::size_t Remaining() const { return FPosition < FData.size() ? FData.size() - FPosition : 0; }

    // Copies up to count bytes to dest; returns how many were copied.
    std::size_t Read(void *dest, std::size_t count);
    // Copies exactly count bytes or throws EReadError without moving.
    void ReadBuffer(void *dest, std::size_t count);
    // Writes at the position, growing the stream as needed.
    void Write(const void *src, std::size_t count);
    void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }

    void Clear() {
        FData.clear();
        FPosition = 0;
    }
    // The bytes from the position to the end.
    std::span<const std::uint8_t> RemainingBytes() const {
        return std::span<const std::uint8_t>(FData).subspan(FPosition < FData.size() ? FPosition : FData.size());
    }
    // Moves the position forward over bytes consumed through RemainingBytes().
    void Skip(std::size_t count) { FPosition += count; }

    const Bytes &Data() const { return FData; }
    Bytes &Data() { return FData; }
    // Takes over the bytes, leaving the position at 0.
    void Assign(Bytes bytes) {
        FData = std::move(bytes);
        FPosition = 0;
    }

private:
    Bytes FData;
    std::size_t FPosition = 0;
};

// Reads a whole file. Throws EFileError("Cannot open file \"<name>\". <reason>").
Bytes ReadWholeFile(const std::string &fileName);

// Writes a file atomically: a temporary file in the same folder, flushed,
// then renamed over the target. On failure the target is untouched and
// EFileError("Cannot create file \"<name>\". <reason>") is thrown.
void WriteFileAtomic(const std::string &fileName, std::span<const std::uint8_t> bytes);

}  // namespace velinta
