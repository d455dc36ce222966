#include "core/data/jex_format.h"

#include "core/common/errors.h"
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

int BCDToInt(int a) {
    const int b = a & 0xFF;
    return (b >> 4) * 10 + (b & 0x0F);
}

// Both conversions are exact in double and rounded to float once.
float ConvertJEX(const std::uint8_t *buffer) {
    const int code = (buffer[0] >> 4) * 256 + buffer[1];
    return static_cast<float>(code * static_cast<double>(kJEX1A) + static_cast<double>(kJEX1B));
}

float ConvertJEX2(const std::uint8_t *buffer) {
    return static_cast<float>(buffer[0] * static_cast<double>(kJEX2A) + static_cast<double>(kJEX2B));
}

void TJEXFileFormat::LoadFromStream(TMemoryStream &stream) {
    const Bytes &data = stream.Data();
    if (data.size() < kDateEnd) {
        throw Exception("Not a JEX file: " + std::to_string(data.size()) +
                        " bytes, shorter than its 13-byte header");
    }
    const std::uint8_t *d = data.data() + kDurationOffset;
    const int duration = d[0] + 256 * d[1] + 65536 * d[2];
    SplitDuration(duration, DurHour, DurMin, DurSec);

    const std::uint8_t *t = data.data() + kDateOffset;
    const int second = BCDToInt(t[0]);
    const int minute = BCDToInt(t[1]);
    const int hour = BCDToInt(t[2]);
    const int day = BCDToInt(t[3]);
    const int month = BCDToInt(t[4]);
    const int year = 2000 + BCDToInt(t[5]);
    // The date is checked before the time, as the encoders are called.
    const TDateTime datePart = EncodeDate(year, month, day);
    Date = datePart + EncodeTime(hour, minute, second, 0);

    const std::size_t count = data.size() > kJEXHeaderSize ? (data.size() - kJEXHeaderSize) / kJEXRecordSize : 0;
    po.resize(count);
    po2.resize(count);
    da.resize(count);
    const std::uint8_t *record = data.data() + kJEXHeaderSize;
    for (std::size_t i = 0; i < count; ++i, record += kJEXRecordSize) {
        po[i] = ConvertJEX(record);
        po2[i] = ConvertJEX2(record + 2);
        da[i] = Date + static_cast<double>(i) / kSecondsPerDay;
    }
    stream.Seek(kJEXHeaderSize + count * kJEXRecordSize);
}

void TJEXFileFormat::LoadFromFile(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStream(stream);
}

}  // namespace velinta
