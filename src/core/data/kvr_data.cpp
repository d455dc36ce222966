/*
 * Turns a recording into the little-endian .kvr image and converts the 72-byte program block to
 * and from bytes. SaveToStream reserves room for the whole image, sized by ImageSize. It then
 * writes the fixed header, which holds the signature, the version, the program block from Encode
 * and the shunt. After that come the three float blocks and the comment bytes, each behind an
 * int32 count checked by CountOf. ImageSize must follow the same layout as SaveToStream, since the
 * single reservation depends on it.
 */
#include "core/data/kvr_data.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/common/errors.h"
#include "core/common/sample_vector.h"
#include "core/data/le_bytes.h"

namespace velinta {

// Each field goes to the offset the struct's comments give, and the padding bytes are copied as
// held, so a block decoded and encoded again comes out byte for byte the same; `out` needs 72
// bytes.
void TKVRPROGRAM::Encode(std::uint8_t *out) const {
    PutLE16(out + 0, Device);
    std::memcpy(out + 2, Padding1, sizeof Padding1);
    out[4] = DateValid;
    std::memcpy(out + 5, Padding2, sizeof Padding2);
    PutLE32(out + 8, Year);
    PutLE32(out + 12, Month);
    PutLE32(out + 16, Day);
    PutLE32(out + 20, Hour);
    PutLE32(out + 24, Minute);
    std::memcpy(out + 28, Padding3, sizeof Padding3);
    PutLEDouble(out + 32, Interval);
    out[40] = FixedLimit;
    std::memcpy(out + 41, Padding4, sizeof Padding4);
    PutLEDouble(out + 48, Limit);
    PutLEDouble(out + 56, RealLimit);
    PutLE32(out + 64, Channels);
    std::memcpy(out + 68, Padding5, sizeof Padding5);
}

// Mirrors Encode offset for offset; `in` must hold 72 readable bytes.
TKVRPROGRAM TKVRPROGRAM::Decode(const std::uint8_t *in) {
    TKVRPROGRAM p;
    p.Device = GetLE16(in + 0);
    std::memcpy(p.Padding1, in + 2, sizeof p.Padding1);
    p.DateValid = in[4];
    std::memcpy(p.Padding2, in + 5, sizeof p.Padding2);
    p.Year = GetLE32(in + 8);
    p.Month = GetLE32(in + 12);
    p.Day = GetLE32(in + 16);
    p.Hour = GetLE32(in + 20);
    p.Minute = GetLE32(in + 24);
    std::memcpy(p.Padding3, in + 28, sizeof p.Padding3);
    p.Interval = GetLEDouble(in + 32);
    p.FixedLimit = in[40];
    std::memcpy(p.Padding4, in + 41, sizeof p.Padding4);
    p.Limit = GetLEDouble(in + 48);
    p.RealLimit = GetLEDouble(in + 56);
    p.Channels = GetLE32(in + 64);
    std::memcpy(p.Padding5, in + 68, sizeof p.Padding5);
    return p;
}

namespace {

// A block count as the file stores it. Longer blocks cannot be described by
// an int32 count, so they are refused instead of written with a wrapped count.
std::int32_t CountOf(std::size_t n) {
    // For example, 2^31 values throw ERangeError, while exactly INT32_MAX (2147483647) still
    // passes.
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ERangeError();
    }
    return static_cast<std::int32_t>(n);
}

// Appends bytes at the end without first zero-filling the new room (what a
// resize would do): an image can be 67 MB, and touching it twice shows.
void Append(TMemoryStream &stream, const void *src, std::size_t count) {
    // The fast path below applies only when appending at the very end; any other position goes
    // through the stream's own Write.
    if (stream.Position() != stream.Size()) {
        stream.Write(src, count);
        return;
    }
    const auto *p = static_cast<const std::uint8_t *>(src);
    stream.Data().insert(stream.Data().end(), p, p + count);
    // Keeps the position at the new end, so the next Append takes the fast path again.
    stream.Seek(stream.Size());
}

void WriteI32(TMemoryStream &stream, std::int32_t v) {
    std::uint8_t buf[4];
    PutLE32(buf, static_cast<std::uint32_t>(v));
    Append(stream, buf, sizeof buf);
}

void WriteFloatBlock(TMemoryStream &stream, const TSampleVector &values) {
    WriteI32(stream, CountOf(values.size()));
    // On a little-endian host the floats' bytes already are the file's bytes and go in one copy;
    // otherwise WriteLEFloats converts them.
    if constexpr (std::endian::native == std::endian::little) {
        Append(stream, values.data(), values.size() * sizeof(float));
    } else {
        WriteLEFloats(stream, values.data(), values.size());
    }
}

}  // namespace

// The 4 * 4 covers the four int32 counts. For example, 10 values in each channel, no charge and no
// comment give 88 + 16 + 4 * 20 = 184 bytes.
std::size_t TKVRData::ImageSize() const {
    return kKVRFixedHeaderSize + 4 * 4 + sizeof(float) * (Channel1.size() + Channel2.size() + Charge.size()) +
           Comments.size();
}

void TKVRData::SaveToStream(TMemoryStream &stream) const {
    // One allocation for the whole image: a download can hold 16.7 M values.
    Bytes &bytes = stream.Data();
    // The max keeps existing bytes when the image starts before the end and ends inside them.
    const std::size_t needed = std::max(bytes.size(), stream.Position() + ImageSize());
    if (needed > bytes.capacity()) {
        bytes.reserve(needed);
        AdviseHugePages(bytes.data(), bytes.capacity());
    }

    std::uint8_t head[kKVRFixedHeaderSize];
    PutLE32(head + 0, kKVRSignature);
    PutLE32(head + 4, static_cast<std::uint32_t>(kKVRVersion));
    SubData.Encode(head + 8);
    // 8 + 72 puts the shunt at offset 80.
    PutLEDouble(head + 8 + kKVRProgramSize, Shunt);
    Append(stream, head, sizeof head);

    WriteFloatBlock(stream, Channel1);
    WriteFloatBlock(stream, Channel2);
    WriteFloatBlock(stream, Charge);
    // The comment is written as its raw bytes, with no terminator.
    WriteI32(stream, CountOf(Comments.size()));
    Append(stream, Comments.data(), Comments.size());
}

}  // namespace velinta
