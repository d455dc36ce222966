#include "sim_recording.h"

#include "core/common/errors.h"
#include "core/data/adc.h"
#include "core/data/kvr_header.h"
#include "core/data/kvr_raw_format.h"

namespace velinta::kvrsim {
namespace {

// A two-channel, 10 V, 1 s recording from 15 August 12:30.
TKVRHeader GeneratedHeader(std::uint32_t words) {
    TKVRHeader h;
    h.First = 0x01;
    h.WordCount = words;
    h.Measure.IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);
    h.Measure.TwoChannels = true;
    h.Measure.RangeCode = static_cast<unsigned>(TADCRange::ar10V);
    h.Measure.FixedRange = true;
    h.Month = 8;
    h.Day = 15;
    h.Hour = 12;
    h.Minute = 30;
    h.Device = 1234;
    return h;
}

constexpr std::uint16_t kRange10V = static_cast<std::uint16_t>(TADCRange::ar10V) << kADCRangeShift;
constexpr int kDateMarkEvery = 64;
constexpr int kChargeEvery = 10;

void PutWord(Bytes &out, std::uint16_t word) {
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
}

}  // namespace

TRecording LoadRecording(const std::string &fileName) {
    const Bytes file = ReadWholeFile(fileName);
    if (file.size() < kKVRHeaderSize) {
        throw Exception("\"" + fileName + "\" is shorter than a KVR data header (17 bytes)");
    }
    TRecording recording;
    recording.Header.assign(file.begin(), file.begin() + kKVRHeaderSize);
    const TKVRHeader header = TKVRHeader::Decode(std::span(recording.Header).first<kKVRHeaderSize>());
    const std::size_t payload = 2 * static_cast<std::size_t>(header.WordCount);
    if (file.size() - kKVRHeaderSize < payload) {
        throw Exception("\"" + fileName + "\" holds fewer data bytes than its header announces (" +
                        std::to_string(file.size() - kKVRHeaderSize) + " of " + std::to_string(payload) + ")");
    }
    recording.Payload.assign(file.begin() + kKVRHeaderSize,
                             file.begin() + static_cast<std::ptrdiff_t>(kKVRHeaderSize + payload));
    return recording;
}

TRecording GenerateRecording(std::uint32_t words) {
    if (words > kKVRMaxWords) throw Exception("at most " + std::to_string(kKVRMaxWords) + " words fit a KVR header");
    const TKVRHeader header = GeneratedHeader(words);
    const auto headerBytes = header.Encode();
    TRecording recording;
    recording.Header.assign(headerBytes.begin(), headerBytes.end());

    Bytes &p = recording.Payload;
    p.reserve(2 * static_cast<std::size_t>(words));
    int marks = 0;
    std::uint32_t k = 0;
    while (k < words) {
        const std::uint32_t left = words - k;
        if (k > 0 && k % kDateMarkEvery == 0 && left >= 3) {
            // A channel sample that announces a mark, then minute/hour and day/month.
            ++marks;
            const int minutes = header.Minute + marks;
            PutWord(p, static_cast<std::uint16_t>(kKVRDateMarkBit | kRange10V | 512));
            PutWord(p, static_cast<std::uint16_t>(ToBCD(minutes % 60) | ToBCD((header.Hour + minutes / 60) % 24) << 8));
            PutWord(p, static_cast<std::uint16_t>(ToBCD(header.Day) | ToBCD(header.Month) << 8));
            k += 3;
            continue;
        }
        if (k % kChargeEvery == kChargeEvery - 1) {
            PutWord(p, static_cast<std::uint16_t>(kKVRChargeBit | (512 + k % 100)));
        } else {
            const int code = 512 + static_cast<int>((k * 37) % 401) - 200;
            PutWord(p, static_cast<std::uint16_t>(kRange10V | code));
        }
        ++k;
    }
    return recording;
}

}  // namespace velinta::kvrsim
