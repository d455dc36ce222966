#pragma once

#include <cstdint>

#include "core/data/byte_source.h"
#include "core/data/loaded_record.h"

namespace velinta {

// JEX recordings: a fixed header, then 5-byte records, one per second.
//
//   offset  0  4 bytes  not read
//   offset  4  3 bytes  duration in seconds, little-endian
//   offset  7  6 bytes  BCD second, minute, hour, day, month, year-2000
//   offset 13 85 bytes  not read
//   offset 98  5 bytes per record: [hi nibble: code bits 8-11][code bits 0-7][channel 2 byte][2 unread]
//
// Example header bytes 4-12: 10 0E 00 30 15 09 24 12 23 -> 3600 s from 24.12.2023 09:15:30.
//
// Reads a JEX recording from the source's position to its end: po, po2 and da, one element per
// record, the start and the duration. A source shorter than the 13 bytes of duration and start
// date fails with a clear message; trailing bytes that do not fill a record are ignored.
TLoadedRecord ReadJEX(TByteSource &in);

inline constexpr std::size_t kJEXHeaderSize = 98;
inline constexpr std::size_t kJEXRecordSize = 5;
// The duration counts 24 bits of seconds, one record each; a part of a record may trail.
inline constexpr std::size_t kJEXMaxFileSize = kJEXHeaderSize + kJEXRecordSize * 0xFFFFFF + (kJEXRecordSize - 1);

// Channel 1 from a record's bytes 0 and 1: 100 - 0.048828125 * code.
float ConvertJEX(const std::uint8_t *buffer);
// Channel 2 from a record's byte 2: 1.25 - byte * 1.25/255.
float ConvertJEX2(const std::uint8_t *buffer);
// (high nibble) * 10 + (low nibble) of the low byte; digits above 9 count with their value.
int BCDToInt(int a);

}  // namespace velinta
