/*
 * Reads shared by both byte sources. A short read raises EReadError naming the field and the byte
 * counts. The memory source hands out subspans of its bytes without copying. The file source reads
 * through TFileReader at most one piece (1 MiB) at a time, into a buffer that each Next call
 * reuses. Skip consumes through Next, so a file is never held whole to skip it.
 */
#include "core/data/byte_source.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/common/errors.h"
#include "core/data/le_bytes.h"

namespace velinta {

void TByteSource::ThrowShort(std::size_t count, std::size_t left, const char *what) {
    throw EReadError("Stream read error: the data end inside " + std::string(what) + " (" + std::to_string(count) +
                     " bytes needed, " + std::to_string(left) + " left)");
}

void TByteSource::Skip(std::size_t count, const char *what) {
    // Checked first, so a skip past the end throws before anything is consumed.
    if (count > Remaining()) ThrowShort(count, Remaining(), what);
    while (count > 0) {
        const std::size_t n = Next(count).size();
        // If Next gives nothing before the count is reached, the data ended early (a file that
        // shrank), and this is reported with 0 left.
        if (n == 0) ThrowShort(count, 0, what);
        count -= n;
    }
}

std::int32_t TByteSource::I32(const char *what) {
    std::uint8_t bytes[4];
    ReadInto(bytes, sizeof bytes, what);
    // Assembled byte by byte, so the value does not depend on host byte order; the cast gives the
    // signed reading.
    return static_cast<std::int32_t>(GetLE32(bytes));
}

void TMemorySource::ReadInto(void *dest, std::size_t count, const char *what) {
    if (count > Remaining()) ThrowShort(count, Remaining(), what);
    // Guarded so that a zero count never passes a possibly null pointer to memcpy.
    if (count > 0) std::memcpy(dest, FBytes.data() + FPos, count);
    FPos += count;
}

std::span<const std::uint8_t> TMemorySource::Next(std::size_t max) {
    const std::size_t n = std::min(max, Remaining());
    const auto piece = FBytes.subspan(FPos, n);
    FPos += n;
    return piece;
}

std::size_t TMemorySource::NextInto(std::uint8_t *dest, std::size_t max) {
    const std::span<const std::uint8_t> piece = Next(max);
    if (!piece.empty()) std::memcpy(dest, piece.data(), piece.size());
    return piece.size();
}

// Storage is not needed: the remaining bytes already live with the caller.
std::span<const std::uint8_t> TMemorySource::Rest(Bytes &) { return Next(Remaining()); }

std::size_t TFileSource::Remaining() const {
    // Clamped at zero, so a position past the size (a file cut while being read) leaves nothing
    // rather than wrapping around.
    return FFile.Size() > FFile.Position() ? FFile.Size() - FFile.Position() : 0;
}

void TFileSource::ReadInto(void *dest, std::size_t count, const char *what) {
    if (count > Remaining()) ThrowShort(count, Remaining(), what);
    // A file that shrinks while it is read ends early, as a short one would.
    const std::size_t got = FFile.Read(dest, count);
    if (got < count) ThrowShort(count, got, what);
}

void ReadLEFloats(TByteSource &in, float *dest, std::size_t count, const char *what) {
    in.ReadInto(dest, count * sizeof(float), what);
    // On a big-endian host, each float's four bytes are reread in place as little-endian and
    // bit-cast. Slot i is read before it is written.
    if constexpr (std::endian::native != std::endian::little) {
        auto *bytes = reinterpret_cast<const std::uint8_t *>(dest);
        for (std::size_t i = 0; i < count; ++i) dest[i] = std::bit_cast<float>(GetLE32(bytes + 4 * i));
    }
}

std::size_t TFileSource::NextInto(std::uint8_t *dest, std::size_t max) {
    return FFile.Read(dest, std::min({max, kPieceSize, Remaining()}));
}

std::span<const std::uint8_t> TFileSource::Next(std::size_t max) {
    const std::size_t want = std::min({max, kPieceSize, Remaining()});
    // The buffer only grows. The returned span is overwritten by the next call.
    if (FPiece.size() < want) FPiece.resize(want);
    const std::size_t got = FFile.Read(FPiece.data(), want);
    return std::span<const std::uint8_t>(FPiece.data(), got);
}

std::span<const std::uint8_t> TFileSource::Rest(Bytes &storage) {
    storage = ReadRest(FFile);
    return storage;
}

}  // namespace velinta
