#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/adc.h"

namespace velinta {

// .kvr file, all fields little-endian, no alignment between blocks:
//   0  "LOG\0" signature (0x00474F4C)   4  version 2
//   8  TKVRPROGRAM, 72 bytes           80  shunt, float64
//   88 N1, int32, then N1 float32 (channel 1, volts)
//   .. N2, int32, then N2 float32 (channel 2, volts)
//   .. N3, int32, then N3 float32 (charge)
//   .. N4, int32, then N4 comment bytes; nothing after them.
// A count of 0 or less means that no values follow it.
inline constexpr std::uint32_t kKVRSignature = 0x00474F4C;
inline constexpr std::int32_t kKVRVersion = 2;
inline constexpr std::size_t kKVRProgramSize = 72;
inline constexpr std::size_t kKVRFixedHeaderSize = 4 + 4 + kKVRProgramSize + 8;  // up to N1

// The measurement program block. The reserved bytes carry nothing; they are
// kept so that a block read and written again stays the same.
struct TKVRPROGRAM {
    std::uint16_t Device = 0;       // 0
    std::uint8_t Padding1[2] = {};  // 2
    std::uint8_t DateValid = 0;     // 4: 1 when the date fields hold the start
    std::uint8_t Padding2[3] = {};  // 5
    std::uint32_t Year = 0;         // 8
    std::uint32_t Month = 0;        // 12
    std::uint32_t Day = 0;          // 16
    std::uint32_t Hour = 0;         // 20
    std::uint32_t Minute = 0;       // 24
    std::uint8_t Padding3[4] = {};  // 28
    double Interval = 0;            // 32: seconds between two samples of one channel
    std::uint8_t FixedLimit = 0;    // 40: 1 = fixed range, 0 = chosen by the instrument
    std::uint8_t Padding4[7] = {};  // 41
    double Limit = 0;               // 48: programmed range limit, volts
    double RealLimit = 0;           // 56: largest range limit among the channel samples
    std::uint32_t Channels = 0;     // 64: 1 or 2 voltage channels
    std::uint8_t Padding5[4] = {};  // 68

    // The 72 bytes of the block.
    void Encode(std::uint8_t *out) const;
    static TKVRPROGRAM Decode(const std::uint8_t *in);
};

// A KVR recording converted to volts, as a .kvr file holds it.
struct TKVRData {
    std::int32_t DeviceID = 0;
    TDateTime Date = 0;  // start, replaced by each date mark; not written
    bool IsValidDate = false;
    double Shunt = 0;
    TSampleVector Channel1;
    TSampleVector Channel2;
    TSampleVector Charge;
    std::string Comments;  // written as its bytes; nothing in the program fills it
    TKVRPROGRAM SubData;

    // Appends the .kvr image at the stream's position.
    void SaveToStream(TMemoryStream &stream) const;
    // Size in bytes of that image.
    std::size_t ImageSize() const;
};

}  // namespace velinta
