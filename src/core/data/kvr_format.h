#pragma once

#include <cstddef>
#include <cstdint>

#include "core/common/date_time.h"
#include "core/common/sample_vector.h"
#include "core/data/byte_source.h"
#include "core/data/kvr_data.h"
#include "core/data/loaded_record.h"

namespace velinta {

// The image of the largest download (every word of it a value) with room for a comment: a
// larger file is no recording of the instrument.
inline constexpr std::size_t kKVRMaxFileSize =
    kKVRFixedHeaderSize + 4 * sizeof(std::int32_t) + sizeof(float) * 0xFFFFFF + (std::size_t{1} << 20);

// Reads a .kvr image (layout in kvr_data.h) from the source's position: channel 1 and 2 in volts
// over a time axis from the program's start date. The charge and the comment are skipped;
// signature and version are not checked.
//
// A file whose channel blocks are incomplete is refused with EReadError. Once both channels are
// complete, a file that ends inside the charge or the comment (neither is shown) is read all the
// same. Bad date fields fail as KVRProgramStart says.
TLoadedRecord ReadKVR(TByteSource &in);

// The start a program block's date fields give, by the one rule of both KVR readers: a field
// beyond 16 bits fails with "Range check error", then a date that does not exist with "Invalid
// argument to date encode", then a time with "Invalid argument to time encode".
TDateTime KVRProgramStart(const TKVRPROGRAM &program);

// Tolerance of KVRPeriodOf.
inline constexpr double kKVRPeriodTolerance = 1e-10;
// The sampling period a stored Interval stands for: one of the nine programmable periods, or the
// fast mode's 0.0006 s of two channels, when within kKVRPeriodTolerance of it; otherwise 0.0003 s
// (the fast mode of one channel and everything unknown).
float KVRPeriodOf(double interval);

// What both KVR readers end with: the channels under the KVR names and scales, channel 2 cut or
// padded with zeros to channel 1's length (none stored when it has no samples: NoChannel2), the time axis the rule from
// `start` a period apart, and the duration of channel 1. Nothing beyond channel 2's size may have been written
// (ResizeWithZeros).
TLoadedRecord KVRRecord(TSampleVector channel1, TSampleVector channel2, TDateTime start, float period);

// Splits a duration in whole seconds into hours, minutes and seconds
// (divisions truncated toward zero).
void SplitDuration(long long seconds, int &hours, int &minutes, int &secs);

}  // namespace velinta
