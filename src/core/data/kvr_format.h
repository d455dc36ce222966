#pragma once

#include <string>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/byte_source.h"
#include "core/data/kvr_data.h"
#include "core/data/loaded_record.h"

namespace velinta {

// Reads a .kvr file (layout in kvr_data.h) for display: channel 1 and 2 in
// volts over a time axis from the program's start date. The charge and the
// comment are skipped; signature and version are not checked.
//
// A file whose channel blocks are incomplete is refused with EReadError.
// Once both channels are complete, a file that ends inside the charge or the
// comment (neither is shown) is read all the same.
// The image of the largest download (every word of it a value) with room for a comment: a
// larger file is no recording of the instrument.
inline constexpr std::size_t kKVRMaxFileSize =
    kKVRFixedHeaderSize + 4 * sizeof(std::int32_t) + sizeof(float) * 0xFFFFFF + (std::size_t{1} << 20);

// po2 comes out exactly as long as po: cut, or padded with zeros.
class TKVRFileFormat : public TRecordSamples {
public:
    // Tolerance of the period test.
    static constexpr double Epsilon = 1e-10;

    // Read a .kvr image from the stream's current position.
    void LoadFromStream(TMemoryStream &stream);
    void LoadFromStream2(TMemoryStream &stream);
    void LoadFromFile(const std::string &fileName);
    void LoadFromFile2(const std::string &fileName);
    // The reading itself, from a source at the start of a .kvr image.
    void LoadFromSource(TByteSource &in);

    // The sampling period a stored Interval stands for: one of the nine
    // programmable periods, or the fast mode's 0.0006 s of two channels, when
    // within Epsilon of it; otherwise 0.0003 s (the fast mode of one channel
    // and everything unknown).
    static float PeriodOf(double interval);
};

// Splits a duration in whole seconds into hours, minutes and seconds
// (divisions truncated toward zero).
void SplitDuration(long long seconds, int &hours, int &minutes, int &secs);

// Fills da[i] = start + i * period / 86400 for every element.
void FillTimeAxis(TTimeVector &da, TDateTime start, float period);

}  // namespace velinta
