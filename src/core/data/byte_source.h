#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/common/file_reader.h"

namespace velinta {

// Where a format reader takes its bytes from: a stream already in memory (a download) or a file
// read front to back. Readers written against it read a file without first holding it whole,
// and a stream without copying it.
class TByteSource {
public:
    virtual ~TByteSource() = default;

    virtual std::size_t Position() const = 0;
    virtual std::size_t Remaining() const = 0;
    // Copies exactly `count` bytes to dest, or throws EReadError naming `what`:
    // "Stream read error: the data end inside <what> (<count> bytes needed, <left> left)".
    virtual void ReadInto(void *dest, std::size_t count, const char *what) = 0;
    // The next bytes, at most `max` (fewer near the end or where a file's piece ends); empty at
    // the end. Valid until the next call.
    virtual std::span<const std::uint8_t> Next(std::size_t max) = 0;
    // Copies the next bytes, at most `max` (fewer as Next gives fewer), to dest; returns how many.
    virtual std::size_t NextInto(std::uint8_t *dest, std::size_t max) = 0;

    // Everything that is left, in one piece and consumed: the bytes themselves for a source in
    // memory, a file's bytes read into `storage` (more than Remaining() if it grew meanwhile).
    virtual std::span<const std::uint8_t> Rest(Bytes &storage) = 0;

    // Skips `count` bytes, or throws as ReadInto does.
    void Skip(std::size_t count, const char *what);
    std::int32_t I32(const char *what);

protected:
    [[noreturn]] static void ThrowShort(std::size_t count, std::size_t left, const char *what);
};

class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
    std::size_t Position() const override { return FPos; }
    std::size_t Remaining() const override { return FBytes.size() - FPos; }
    void ReadInto(void *dest, std::size_t count, const char *what) override;
    std::span<const std::uint8_t> Next(std::size_t max) override;
    std::size_t NextInto(std::uint8_t *dest, std::size_t max) override;
    std::span<const std::uint8_t> Rest(Bytes &storage) override;

private:
    std::span<const std::uint8_t> FBytes;
    std::size_t FPos = 0;
};

// A file read a piece at a time: its size is known, so Remaining() is too.
class TFileSource final : public TByteSource {
public:
    static constexpr std::size_t kPieceSize = 1u << 20;

    explicit TFileSource(TFileReader &file) : FFile(file) {}
    std::size_t Position() const override { return FFile.Position(); }
    std::size_t Remaining() const override;
    void ReadInto(void *dest, std::size_t count, const char *what) override;
    std::span<const std::uint8_t> Next(std::size_t max) override;
    std::size_t NextInto(std::uint8_t *dest, std::size_t max) override;
    std::span<const std::uint8_t> Rest(Bytes &storage) override;

private:
    TFileReader &FFile;
    std::vector<std::uint8_t> FPiece;
};

// Reads `count` little-endian 32-bit floats into dest: straight into it on a little-endian host.
void ReadLEFloats(TByteSource &in, float *dest, std::size_t count, const char *what);

}  // namespace velinta
