#pragma once

#include <cstdint>

namespace velinta {

// Packed BCD, as the instruments keep dates: two decimal digits in one byte, the tens in the high
// nibble. 59 <-> 0x59.

// Encodes 0..99.
constexpr std::uint8_t ToBCD(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

// (high nibble) * 10 + (low nibble); a digit above 9 counts with its value (0x1A reads as 20).
constexpr int FromBCD(std::uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

}  // namespace velinta
