#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/data/byte_source.h"
#include "core/data/calendar_clock.h"
#include "core/data/kvr_header.h"
#include "core/data/loaded_record.h"

namespace velinta {

// KVR raw stream, as downloaded (and as a .kvrraw file holds it): the 17-byte data header
// (kvr_header.h), then the data words, 16-bit little-endian:
//   bit 15 = 1: a charge sample, the whole word the code in the 0.1 V range;
//   bit 15 = 0: a channel sample (ADCValueToVX), alternately channel 1 and 2 of a two-channel
//               recording;
//   bit 14 = 1: the next two words are a date mark, minute | hour << 8 and day | month << 8 as
//               clock bytes; after it the next channel sample belongs to channel 1.
// 00 02 58 12 00 82 00 42 30 12 15 08 01 02, two channels: 0 V (channel 1), 1.76 V (channel 2),
// a charge sample, 0 V (channel 1) announcing a mark of 15 August 12:30, then 0.2 V on channel 1
// again.
//
// Ragged tails, which no download produces: a stream shorter than its 17-byte
// header is refused with EReadError; an odd last byte and a date mark cut off
// by the end of the stream are ignored (the samples before them are kept).
inline constexpr std::uint16_t kKVRChargeBit = 0x8000;
inline constexpr std::uint16_t kKVRDateMarkBit = 0x4000;
// The header counts the words in 24 bits; an odd last byte is tolerated (and ignored).
inline constexpr std::size_t kKVRRawMaxFileSize = kKVRHeaderSize + 2 * std::size_t{kKVRMaxWords} + 1;

// Reads a KVR raw stream from the source's position for display, keeping its data words for the
// .kvr image that "Сохранить" writes (the record's Meta). For display po2 is as long as po, zeros where
// channel 2 has no value; da runs from the header's start a period apart, as the .kvr image reads
// back; Date is that start. The year, which the stream does not carry, is the clock's, read once.
TLoadedRecord ReadKVRRAW(TByteSource &in, const ICalendarClock &clock = SystemCalendarClock());
// The same for the data words of a download whose header the protocol engine decoded already:
// `words` holds the data words that follow it.
TLoadedRecord ReadKVRDownload(const TKVRHeader &header, TByteSource &words,
                              const ICalendarClock &clock = SystemCalendarClock());
// The .kvr image of a stream's data words read under `header` in `year`: what ReadKVRRAW and
// ReadKVRDownload save.
Bytes KVRImage(const TKVRHeader &header, int year, std::span<const std::uint8_t> words);

}  // namespace velinta
