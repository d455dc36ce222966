#pragma once

// Small text helpers shared by the readers, the settings file and the protocol log lines.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velinta {

// Without the spaces and control characters (every byte up to 0x20) at the ends.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

// How the protocol log lines show bytes.
// The byte itself for '0'-'9', 'A'-'Z', 'a'-'z'; '.' for any other byte.
char ByteToChar(std::uint8_t value);
// Every byte through ByteToChar: 41 00 FF gives "A..".
std::string PrintableText(std::span<const std::uint8_t> bytes);
// "41 00 FF" for the bytes 0x41 0x00 0xFF.
std::string HexList(std::span<const std::uint8_t> bytes);
// "C. (43 15)" for the bytes 0x43 0x15.
std::string DoDump(std::span<const std::uint8_t> bytes);
// "43 15 " for the bytes 0x43 0x15: the trailing space is part of the format.
std::string BToStr(std::span<const std::uint8_t> bytes);

}  // namespace velinta
