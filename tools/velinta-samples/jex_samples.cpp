/*
 * Writes a deterministic JEX sample: a 98-byte header holding the length in seconds and a BCD
 * start time, then one 5-byte record per second for two channels, with noise from the local Lcg.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/common/memory_stream.h"
#include "core/data/bcd.h"
#include "samples.h"

namespace velinta::samples {
namespace {

// A small deterministic pseudo-random source, so the files never change.
struct Lcg {
    std::uint32_t state;
    int Next(int range) {
        // Next drops the low 8 bits of the new state, then reduces the rest modulo range.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
    }
};

}  // namespace

// Two hours of a JEX recording from 24.12.2023 09:15:30: channel 1 swings
// around zero with slow drift and noise, channel 2 falls and recovers.
void WriteJexSamples(const std::string &dir) {
    constexpr int kSeconds = 7200;
    Bytes file(98, 0);
    // The seconds count is stored as three little-endian bytes: 7200 is 0x001C20, stored as 0x20,
    // 0x1C, 0x00.
    file[4] = kSeconds & 0xFF;
    file[5] = (kSeconds >> 8) & 0xFF;
    file[6] = (kSeconds >> 16) & 0xFF;
    // BCD bytes from offset 7: seconds, minutes, hour, day, month and two-digit year.
    const std::uint8_t start[6] = {ToBCD(30), ToBCD(15), ToBCD(9), ToBCD(24), ToBCD(12), ToBCD(23)};
    for (int i = 0; i < 6; ++i) file[7 + i] = start[i];
    Lcg noise{12345};
    for (int i = 0; i < kSeconds; ++i) {
        const double volts = 60.0 * std::sin(i * 2 * M_PI / 1800.0) + 10.0 * std::sin(i * 2 * M_PI / 97.0) +
                             (noise.Next(200) - 100) * 0.05;
        // An inverted 12-bit scale of 200 V over 4096 codes: 0 V gives 2048 and 60 V gives 819.
        int code = static_cast<int>(std::lround((100.0 - volts) / 0.048828125));
        code = code < 0 ? 0 : (code > 4095 ? 4095 : code);
        const double ch2 = 0.625 + 0.5 * std::cos(i * 2 * M_PI / 3600.0);
        // Also inverted: ch2 runs from 0.125 to 1.125, giving bytes from 230 down to 26.
        int byte2 = static_cast<int>(std::lround((1.25 - ch2) * 255.0 / 1.25));
        byte2 = byte2 < 0 ? 0 : (byte2 > 255 ? 255 : byte2);
        // The code's top 4 bits go into the high nibble of the first byte, and its low 8 bits into
        // the second.
        file.push_back(static_cast<std::uint8_t>(((code >> 8) << 4) | 0x0A));
        file.push_back(static_cast<std::uint8_t>(code & 0xFF));
        file.push_back(static_cast<std::uint8_t>(byte2));
        file.push_back(0);
        file.push_back(0);
    }
    WriteFileAtomic(dir + "/recording.jex", file);
}

}  // namespace velinta::samples
