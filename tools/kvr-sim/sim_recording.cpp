#include "sim_recording.h"

#include "builders/kvr_raw_builder.h"
#include "core/common/errors.h"
#include "core/data/adc.h"
#include "core/data/kvr_header.h"
#include "core/data/kvr_raw_format.h"

namespace velinta::kvrsim {
namespace {

// Word position at which a date mark is due.
constexpr int kDateMarkEvery = 64;
// Every tenth word, at positions 9, 19, 29 and so on, is a charge word.
constexpr int kChargeEvery = 10;

}  // namespace

TRecording LoadRecording(const std::string &fileName) {
    const Bytes file = ReadWholeFile(fileName);
    if (file.size() < kKVRHeaderSize) {
        throw Exception("\"" + fileName + "\" is shorter than a KVR data header (17 bytes)");
    }
    TRecording recording;
    recording.Header.assign(file.begin(), file.begin() + kKVRHeaderSize);
    // The header is decoded only to learn the word count; the size check above keeps the
    // subtraction below from underflowing.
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
    // A two-channel, 10 V, 1 s recording from 15 August 12:30.
    TKVRRawRecording r;
    r.First = 0x01;
    r.IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);
    r.TwoChannels = true;
    r.Range = TADCRange::ar10V;
    r.FixedRange = true;
    r.Month = 8;
    r.Day = 15;
    r.Hour = 12;
    r.Minute = 30;
    r.Device = 1234;
    r.Words.reserve(words);

    int marks = 0;
    while (r.Words.size() < words) {
        const auto k = static_cast<std::uint32_t>(r.Words.size());
        // A mark needs three words, the zero sample and two mark words, so with words = 66 and k =
        // 64 no mark is written. Because of this the loop ends at exactly `words`.
        if (k > 0 && k % kDateMarkEvery == 0 && words - k >= 3) {
            // A zero sample that announces the mark, then the mark a minute later than the last one.
            ++marks;
            // Mark 30 gives 30 + 30 = 60 minutes, written as 13:00.
            const int minutes = r.Minute + marks;
            r.AddSample(TADCRange::ar10V, kADCZeroCode);
            r.AddDateMark(r.Month, r.Day, (r.Hour + minutes / 60) % 24, minutes % 60);
        } else if (k % kChargeEvery == kChargeEvery - 1) {
            r.AddCharge(static_cast<std::uint16_t>(kADCZeroCode + k % 100));
        } else {
            // (k * 37) % 401 is 0-400, so samples lie within 200 codes of zero: k = 1 gives 37 -
            // 200 = -163.
            r.AddSample(TADCRange::ar10V, kADCZeroCode + static_cast<int>((k * 37) % 401) - 200);
        }
    }

    const Bytes image = r.ToBytes();
    TRecording recording;
    recording.Header.assign(image.begin(), image.begin() + kKVRHeaderSize);
    recording.Payload.assign(image.begin() + kKVRHeaderSize, image.end());
    return recording;
}

}  // namespace velinta::kvrsim
