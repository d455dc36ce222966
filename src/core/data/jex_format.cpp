#include "core/data/jex_format.h"

#include <algorithm>

#include "core/common/cpu_clones.h"
#include "core/common/errors.h"
#include "core/data/bcd.h"
#include "core/data/jex_channels.h"
#include "core/data/kvr_format.h"

namespace velinta {
namespace {

constexpr float kJEX1A = -0.048828125f;  // -100/2048
constexpr float kJEX1B = 100.0f;
constexpr float kJEX2A = -1.25f / 255.0f;
constexpr float kJEX2B = 1.25f;

constexpr std::size_t kDurationOffset = 4;
constexpr std::size_t kDateOffset = 7;
constexpr std::size_t kDateEnd = 13;

}  // namespace

int BCDToInt(int a) { return FromBCD(static_cast<std::uint8_t>(a & 0xFF)); }

// Both conversions are exact in double and rounded to float once.
float ConvertJEX(const std::uint8_t *buffer) {
    const int code = (buffer[0] >> 4) * 256 + buffer[1];
    return static_cast<float>(code * static_cast<double>(kJEX1A) + static_cast<double>(kJEX1B));
}

float ConvertJEX2(const std::uint8_t *buffer) {
    return static_cast<float>(buffer[0] * static_cast<double>(kJEX2A) + static_cast<double>(kJEX2B));
}

namespace {

// `n` records into the two channels. Cloned for wider vector units, which convert several
// records at once.
VELINTA_AVX2_CLONES void DecodeRecords(const std::uint8_t *record, std::int32_t n, float *ch1, float *ch2) {
    for (std::int32_t k = 0; k < n; ++k, record += kJEXRecordSize) {
        ch1[k] = ConvertJEX(record);
        ch2[k] = ConvertJEX2(record + 2);
    }
}

}  // namespace

TLoadedRecord ReadJEX(TByteSource &in) {
    TLoadedRecord r;
    const std::size_t size = in.Remaining();
    if (size < kDateEnd) {
        throw Exception("Not a JEX file: " + std::to_string(size) + " bytes, shorter than its 13-byte header");
    }
    std::uint8_t header[kJEXHeaderSize];
    const std::size_t headerBytes = size < kJEXHeaderSize ? size : kJEXHeaderSize;
    in.ReadInto(header, headerBytes, "the JEX header");
    const std::uint8_t *d = header + kDurationOffset;
    const int duration = d[0] + 256 * d[1] + 65536 * d[2];
    SplitDuration(duration, r.DurHour, r.DurMin, r.DurSec);

    const std::uint8_t *t = header + kDateOffset;
    const int second = BCDToInt(t[0]);
    const int minute = BCDToInt(t[1]);
    const int hour = BCDToInt(t[2]);
    const int day = BCDToInt(t[3]);
    const int month = BCDToInt(t[4]);
    const int year = 2000 + BCDToInt(t[5]);
    // The date is checked before the time, as the encoders are called.
    const TDateTime datePart = EncodeDate(year, month, day);
    r.Date = datePart + EncodeTime(hour, minute, second, 0);

    const std::size_t count = size > kJEXHeaderSize ? (size - kJEXHeaderSize) / kJEXRecordSize : 0;
    r.po.resize(count);
    r.po2.resize(count);
    // One record a second from the start.
    r.da = TTimeAxis::Regular(r.Date, 1.0, count);
    // Whole records per piece, so that none is split between two.
    constexpr std::size_t kPiece = TFileSource::kPieceSize / kJEXRecordSize * kJEXRecordSize;
    std::size_t i = 0;
    while (i < count) {
        const std::span<const std::uint8_t> piece = in.Next(std::min(kPiece, (count - i) * kJEXRecordSize));
        const std::size_t records = piece.size() / kJEXRecordSize;
        if (records == 0) throw EReadError();  // the file shrank while it was read
        DecodeRecords(piece.data(), static_cast<std::int32_t>(records), r.po.data() + i, r.po2.data() + i);
        i += records;
    }
    r.Channels = JEXChannels();
    r.Scales = JEXScales();
    return r;
}

}  // namespace velinta
