#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/common/memory_stream.h"

// Framing of XMODEM-CRC: small pure functions shared by the receiver, the UVK stand-in and the
// tests. The log lines render bytes with core/common/text_helpers.h.
namespace velinta {

// Control bytes of the exchange.
inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCrcRequest = 'C';
// What an XMODEM sender fills the last block with (CP/M end of file).
inline constexpr std::uint8_t kPadding = 0x1A;

inline constexpr std::size_t kBlockPayload = 128;
// Block number, its complement, the payload and the CRC (high byte first).
inline constexpr std::size_t kPacketAfterSoh = 2 + kBlockPayload + 2;
inline constexpr std::size_t kPacketBody = kBlockPayload + 2;

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final XOR)
// over the first n characters of S taken as bytes; "123456789" gives 0x31C3.
std::uint16_t CheckCRCCalc(std::string_view S, std::size_t n);
std::uint16_t CheckCRCCalc(std::span<const std::uint8_t> bytes);

// One byte per character, the low 8 bits of its code.
Bytes StringToBytes(std::string_view S);

// One whole packet as a sender puts it on the line:
//   01 01 FE <128 bytes> 31 C3   (block 1, its complement, data, CRC)
// `data` holds at most 128 bytes; a shorter block is filled with kPadding.
std::array<std::uint8_t, 1 + kPacketAfterSoh> BuildXModemPacket(std::uint8_t blockNumber,
                                                                std::span<const std::uint8_t> data);

}  // namespace velinta
