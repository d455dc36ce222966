#include "core/data/kvr_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/common/errors.h"
#include "core/data/kvr_data.h"
#include "core/data/le_bytes.h"

namespace velinta {
namespace {

constexpr float kFastPeriod = 0.0003f;
// The fast mode of two channels is stored as 0.0006 s (0.0006000000284984708 from the 32-bit
// period): read as 0.0003 s, its record would last half as long as it did.
constexpr double kKnownPeriods[] = {0.5, 1, 2, 5, 10, 20, 30, 60, 120, 0.0006};
constexpr std::uint32_t kMaxDateField = 65535;

int DateField(std::uint32_t value) {
    if (value > kMaxDateField) {
        throw ERangeError();
    }
    return static_cast<int>(value);
}

// Number of values a block count announces, refused before anything is
// allocated when the rest of the file cannot hold them.
std::size_t CheckedCount(std::int32_t count, std::size_t elementSize, std::size_t remaining, const char *what) {
    if (count <= 0) {
        return 0;
    }
    const auto n = static_cast<std::size_t>(count);
    if (n > remaining / elementSize) {
        throw EReadError("Stream read error: the KVR file ends inside " + std::string(what) + " (" + std::to_string(n) +
                         " values announced, " + std::to_string(remaining) + " bytes left)");
    }
    return n;
}

}  // namespace

float KVRPeriodOf(double interval) {
    float period = kFastPeriod;
    for (double candidate : kKnownPeriods) {
        if (std::fabs(interval - candidate) < kKVRPeriodTolerance) {
            period = static_cast<float>(candidate);
        }
    }
    return period;
}

TDateTime KVRProgramStart(const TKVRPROGRAM &program) {
    const int year = DateField(program.Year);
    const int month = DateField(program.Month);
    const int day = DateField(program.Day);
    const int hour = DateField(program.Hour);
    const int minute = DateField(program.Minute);
    const TDateTime date = EncodeDate(year, month, day);
    return date + EncodeTime(hour, minute, 0);
}

void SplitDuration(long long seconds, int &hours, int &minutes, int &secs) {
    hours = static_cast<int>(seconds / 3600);
    minutes = static_cast<int>((seconds - 3600LL * hours) / 60);
    secs = static_cast<int>(seconds - 3600LL * hours - 60LL * minutes);
}

TLoadedRecord KVRRecord(TSampleVector channel1, TSampleVector channel2, TDateTime start, float period) {
    const std::size_t n1 = channel1.size();
    TLoadedRecord loaded;
    // Channel 2 of a one-channel recording is all zeros: they are not stored. A shorter channel 2
    // (an odd number of words) is padded.
    if (channel2.empty() && n1 > 0) {
        loaded.NoChannel2 = true;
    } else {
        ResizeWithZeros(channel2, n1);
    }

    loaded.da = TTimeAxis::Regular(start, period, n1);
    long long seconds = 0;
    if (n1 >= 1) {
        seconds = static_cast<long long>(static_cast<double>(n1 - 1) * static_cast<double>(period));
    }
    SplitDuration(seconds, loaded.DurHour, loaded.DurMin, loaded.DurSec);
    loaded.po = std::move(channel1);
    loaded.po2 = std::move(channel2);
    loaded.Date = start;
    loaded.Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    loaded.Scales = {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}};
    return loaded;
}

// The channel blocks are read straight into the channel arrays: on a little-endian host the
// file's floats are the arrays' bytes.
TLoadedRecord ReadKVR(TByteSource &in) {
    std::uint8_t head[8 + kKVRProgramSize + 8];
    in.ReadInto(head, 8, "the KVR file header");  // signature and version, read as they are
    in.ReadInto(head + 8, kKVRProgramSize, "the KVR program block");
    const TKVRPROGRAM program = TKVRPROGRAM::Decode(head + 8);
    const TDateTime date = KVRProgramStart(program);
    const float period = KVRPeriodOf(program.Interval);

    in.ReadInto(head, 8, "the KVR shunt value");

    const std::size_t n1 = CheckedCount(in.I32("the channel 1 count"), sizeof(float), in.Remaining(), "channel 1");
    TSampleVector ch1(n1);
    ReadLEFloats(in, ch1.data(), n1, "channel 1");

    const std::size_t n2 = CheckedCount(in.I32("the channel 2 count"), sizeof(float), in.Remaining(), "channel 2");
    // Channel 2 is shown against channel 1's time axis: what lies beyond channel 1's length is
    // skipped, and the room for the padding is taken now so that it needs no second array.
    const std::size_t kept = n2 < n1 ? n2 : n1;
    TSampleVector ch2;
    ch2.reserve(n1);
    ch2.resize(kept);
    ReadLEFloats(in, ch2.data(), kept, "channel 2");
    in.Skip((n2 - kept) * sizeof(float), "channel 2");

    // Charge and comment are not shown; a file cut short inside them still shows its channels.
    auto skipBlock = [&in](std::size_t elementSize, const char *what) {
        if (in.Remaining() < 4) {
            in.Skip(in.Remaining(), what);
            return false;
        }
        const std::int32_t count = in.I32(what);
        const std::size_t bytes = count > 0 ? static_cast<std::size_t>(count) * elementSize : 0;
        if (bytes > in.Remaining()) {
            in.Skip(in.Remaining(), what);
            return false;
        }
        in.Skip(bytes, what);
        return true;
    };
    if (skipBlock(sizeof(float), "the charge")) {
        skipBlock(1, "the comment");
    }
    return KVRRecord(std::move(ch1), std::move(ch2), date, period);
}

}  // namespace velinta
