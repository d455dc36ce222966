#pragma once

#include <cstdint>
#include <vector>

#include "core/common/memory_stream.h"
#include "core/data/adc.h"
#include "core/data/kvr_header.h"

namespace velinta {

// A KVR recording as the instrument sends it, for the instrument stand-in,
// the bundled samples and tests: header fields in plain numbers and the data
// words, turned into the raw stream that the readers take (layout in
// kvr_header.h and kvr_raw_format.h).
struct TKVRRawRecording {
    std::uint8_t First = 0;  // the header's first byte, which the readers skip
    bool FastMode = false;
    unsigned IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);  // 0-15
    bool TwoChannels = false;
    TADCRange Range = TADCRange::ar10V;
    bool FixedRange = true;
    int Month = 1, Day = 1, Hour = 0, Minute = 0;
    std::uint16_t Device = 0;
    std::vector<std::uint16_t> Words;

    // A channel sample: converter code 0-1023 in a range.
    void AddSample(TADCRange range, int code);
    // A charge sample: bits 0-13 of the value with bit 15 set (bit 14 is the date-mark flag).
    void AddCharge(std::uint16_t value);
    // Marks the last word and appends the two date-mark words.
    void AddDateMark(int month, int day, int hour, int minute);

    // The header fields as the header codec takes them; the word count is that of Words.
    TKVRHeader Header() const;
    // Header (checksum included) and data words.
    Bytes ToBytes() const;
};

}  // namespace velinta
