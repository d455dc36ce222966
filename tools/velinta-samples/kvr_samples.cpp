#include <cstdint>
#include <string>

#include "builders/kvr_raw_builder.h"
#include "core/common/memory_stream.h"
#include "core/data/calendar_clock.h"
#include "core/data/kvr_raw_format.h"
#include "samples.h"

namespace velinta::samples {
namespace {

// The repacked image carries a year; a fixed one keeps the .kvr sample the
// same on every run (the .kvrraw itself has none).
constexpr int kImageYear = 2025;

// Deterministic noise without floating point, so every machine writes the same bytes.
struct Noise {
    std::uint32_t state;
    int Next(int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(range));
    }
};

// A triangle wave of the given period and amplitude around 0.
int Triangle(int i, int period, int amplitude) {
    const int phase = i % period;
    const int half = period / 2;
    const int up = phase < half ? phase : period - phase;  // 0..half
    return (up * 4 * amplitude) / period - amplitude;
}

}  // namespace

// kvr-two-channels.kvrraw: a download of 1200 sample pairs at 1 s in the 10 V
// range from 15 May 10:20, with a charge sample every 100 pairs and date marks
// at 10:40 and 10:50; kvr-two-channels.kvr: its repacked image.
// kvr-fast-one-channel.kvrraw: 2000 samples in the fast mode, 1 V range.
void WriteKvrSamples(const std::string &dir) {
    TKVRRawRecording two;
    two.TwoChannels = true;
    two.IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);
    two.Range = TADCRange::ar10V;
    two.FixedRange = true;
    two.Month = 5;
    two.Day = 15;
    two.Hour = 10;
    two.Minute = 20;
    two.Device = 1025;
    Noise noise{2025};
    for (int i = 0; i < 1200; ++i) {
        two.AddSample(TADCRange::ar10V, 512 + Triangle(i, 600, 400) + noise.Next(9) - 4);
        two.AddSample(i % 300 < 150 ? TADCRange::ar10V : TADCRange::ar1V, 512 + Triangle(i + 150, 300, 250));
        if (i % 100 == 99) two.AddCharge(static_cast<std::uint16_t>(512 + i / 10));
        if (i == 599) two.AddDateMark(5, 15, 10, 40);
        if (i == 899) two.AddDateMark(5, 15, 10, 50);
    }
    const Bytes raw = two.ToBytes();
    WriteFileAtomic(dir + "/kvr-two-channels.kvrraw", raw);

    const TFixedYearClock clock(kImageYear);
    TMemorySource stream(raw);
    WriteFileAtomic(dir + "/kvr-two-channels.kvr", ReadKVRRAW(stream, clock).Meta.Data());

    TKVRRawRecording fast;
    fast.FastMode = true;
    fast.IntervalCode = static_cast<unsigned>(TADCPeriod::apContinuous);
    fast.Range = TADCRange::ar1V;
    fast.FixedRange = false;
    fast.Month = 11;
    fast.Day = 3;
    fast.Hour = 8;
    fast.Minute = 5;
    fast.Device = 1026;
    for (int i = 0; i < 2000; ++i) {
        fast.AddSample(TADCRange::ar1V, 512 + Triangle(i, 250, 300) + noise.Next(21) - 10);
    }
    WriteFileAtomic(dir + "/kvr-fast-one-channel.kvrraw", fast.ToBytes());
}

}  // namespace velinta::samples
