#pragma once

// Frames of the KVR data logger's serial protocol (9600 baud, 8 data bits,
// even parity, 1 stop bit). Pure functions: no port, no clock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/data/adc.h"
#include "core/data/kvr_header.h"

namespace velinta::kvr {

// Every request is 11 bytes: 00, then the command byte, then its arguments.
inline constexpr std::size_t kRequestLength = 11;
inline constexpr std::uint8_t kCommandGetData = 0x00;
inline constexpr std::uint8_t kCommandSetProgram = 0x80;
// Command byte flags of the program request.
inline constexpr std::uint8_t kProgramFlagContinuous = 0x10;
inline constexpr std::uint8_t kProgramFlagStartByDate = 0x01;

// Download: the data header (core/data/kvr_header.h), then blocks of at most 512 payload bytes,
// each followed by its checksum and answered by one byte.
inline constexpr std::int32_t kBlockPayload = 512;
inline constexpr std::uint8_t kBlockGood = 0x00;
inline constexpr std::uint8_t kBlockBad = 0xFF;

// The program acknowledgement is handled once 4 bytes have come; its length
// is nevertheless checked against 14, so every acknowledgement logs a length error.
inline constexpr std::size_t kProgramAckLength = 4;
inline constexpr std::size_t kProgramAckCheckedLength = 14;
inline constexpr std::size_t kNoneReplyLength = 4;

// Where the data header starts in what came after a download request, if it has come. A logger
// that was serving a download to an earlier client (one that died) may still be sending the rest
// of a block when our request reaches it; those bytes come before the new header and must not be
// read as its start. The header is the first 17 bytes with a valid checksum, at least one word,
// a known interval code and a possible start (minute, hour, day, month). Where other bytes came
// before it, it must also be followed by its first block with a valid checksum (the logger sends
// block 1 without waiting): among some hundred data bytes, 17 that look like a header by chance
// are not rare enough otherwise.
std::optional<std::size_t> FindDataHeader(std::span<const std::uint8_t> received);

// Four clock bytes (kvr_header.h): minute, hour, day with the year modulo 4 in bits 6-7, month.
struct TClockBytes {
    std::uint8_t Minute = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
};
TClockBytes EncodeClockBytes(TDateTime value);

// The download request: 00 00 00 00 00 00 00 00 00 00 00.
std::array<std::uint8_t, kRequestLength> BuildGetDataFrame();

// The program request. `now` sets the instrument's clock (bytes 3-6); bytes
// 7-10 give the start: a copy of the clock for a manual start, else StartDate.
// 00 80 A1 05 14 49 03 05 14 49 03: manual start, 1 channel, 10 V, 1 s,
// at 14:05 on 9.3.2025 (day byte 49: day 09, 2025 mod 4 = 1 in bits 6-7).
std::array<std::uint8_t, kRequestLength> BuildProgramFrame(TDateTime now, TDateTime StartDate, bool StartManual,
                                                           TADCRange Range, TADCPeriod Period,
                                                           std::int32_t ChannelsCount);

}  // namespace velinta::kvr
