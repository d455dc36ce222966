#include "sim_recording.h"

#include "core/common/errors.h"
#include "core/protocol/kvr_frames.h"

namespace velinta::kvrsim {
namespace {

constexpr std::uint32_t kMaxWords = 0xFFFFFF;  // the header's 24-bit count

// Header byte 5: interval code 1 (1 s), two channels, range code 1 (10 V), fixed range.
constexpr std::uint8_t kGeneratedMeasure = 0x01 | 0x10 | (1 << 5) | 0x80;
constexpr std::uint16_t kDeviceNumber = 1234;
constexpr std::uint8_t kStartMinute = 0x30, kStartHour = 0x12, kStartDay = 0x15, kStartMonth = 0x08;

// Sample words.
constexpr std::uint16_t kChargeFlag = 0x8000;
constexpr std::uint16_t kDateMarkFollows = 0x4000;
constexpr std::uint16_t kRange10V = 1 << 12;
constexpr int kDateMarkEvery = 64;
constexpr int kChargeEvery = 10;

std::uint8_t Bcd(int value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

void PutWord(Bytes &out, std::uint16_t word) {
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
}

}  // namespace

TRecording LoadRecording(const std::string &fileName) {
    const Bytes file = ReadWholeFile(fileName);
    if (file.size() < kvr::kHeaderLength) {
        throw Exception("\"" + fileName + "\" is shorter than a KVR data header (17 bytes)");
    }
    TRecording recording;
    recording.Header.assign(file.begin(), file.begin() + kvr::kHeaderLength);
    const std::size_t payload = 2 * static_cast<std::size_t>(kvr::HeaderWordCount(recording.Header));
    if (file.size() - kvr::kHeaderLength < payload) {
        throw Exception("\"" + fileName + "\" holds fewer data bytes than its header announces (" +
                        std::to_string(file.size() - kvr::kHeaderLength) + " of " + std::to_string(payload) + ")");
    }
    recording.Payload.assign(file.begin() + kvr::kHeaderLength,
                             file.begin() + static_cast<std::ptrdiff_t>(kvr::kHeaderLength + payload));
    return recording;
}

TRecording GenerateRecording(std::uint32_t words) {
    if (words > kMaxWords) throw Exception("at most " + std::to_string(kMaxWords) + " words fit a KVR header");
    TRecording recording;
    Bytes &h = recording.Header;
    h.assign(kvr::kHeaderLength, 0);
    h[0] = 0x01;
    h[1] = static_cast<std::uint8_t>(words);
    h[2] = static_cast<std::uint8_t>(words >> 8);
    h[3] = static_cast<std::uint8_t>(words >> 16);
    h[5] = kGeneratedMeasure;
    h[kvr::kHeaderMinuteOffset] = kStartMinute;
    h[kvr::kHeaderHourOffset] = kStartHour;
    h[kvr::kHeaderDayOffset] = kStartDay;
    h[kvr::kHeaderMonthOffset] = kStartMonth;
    h[14] = static_cast<std::uint8_t>(kDeviceNumber >> 8);
    h[15] = static_cast<std::uint8_t>(kDeviceNumber & 0xFF);
    h[kvr::kHeaderChecksumOffset] = kvr::crc8(std::span(h).first(kvr::kHeaderChecksumOffset));

    Bytes &p = recording.Payload;
    p.reserve(2 * static_cast<std::size_t>(words));
    int marks = 0;
    std::uint32_t k = 0;
    while (k < words) {
        const std::uint32_t left = words - k;
        if (k > 0 && k % kDateMarkEvery == 0 && left >= 3) {
            // A channel sample that announces a mark, then minute/hour and day/month.
            ++marks;
            const int minutes = 30 + marks;
            PutWord(p, static_cast<std::uint16_t>(kDateMarkFollows | kRange10V | 512));
            PutWord(p, static_cast<std::uint16_t>(Bcd(minutes % 60) | (Bcd((12 + minutes / 60) % 24) << 8)));
            PutWord(p, static_cast<std::uint16_t>(kStartDay | (kStartMonth << 8)));
            k += 3;
            continue;
        }
        if (k % kChargeEvery == kChargeEvery - 1) {
            PutWord(p, static_cast<std::uint16_t>(kChargeFlag | (512 + k % 100)));
        } else {
            const int code = 512 + static_cast<int>((k * 37) % 401) - 200;
            PutWord(p, static_cast<std::uint16_t>(kRange10V | code));
        }
        ++k;
    }
    return recording;
}

}  // namespace velinta::kvrsim
