/*
 * Trims blank bytes from the ends of a string_view without copying, and renders byte spans for the
 * protocol log lines as printable characters, upper-case hex pairs or both. DoDump joins
 * PrintableText and HexList. BToStr differs from HexList only in putting a space after every byte
 * rather than between bytes.
 */
#include "core/common/text_helpers.h"

namespace velinta {
namespace {

// Compared as unsigned so that bytes from 0x80 up are not blank where char is signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

void AppendHex(std::string &out, std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High nibble first: 0x4F gives "4F".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
}

}  // namespace

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The result points into the caller's text and lives only as long as it does.
std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

char ByteToChar(std::uint8_t value) {
    const bool printable =
        (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
    return printable ? static_cast<char>(value) : '.';
}

std::string PrintableText(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) out += ByteToChar(b);
    return out;
}

std::string HexList(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        // The separator goes only between bytes, so an empty span gives "" and one byte gives
        // "41".
        if (!out.empty()) out += ' ';
        AppendHex(out, b);
    }
    return out;
}

std::string DoDump(std::span<const std::uint8_t> bytes) { return PrintableText(bytes) + " (" + HexList(bytes) + ")"; }

std::string BToStr(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        AppendHex(out, b);
        out += ' ';
    }
    return out;
}

}  // namespace velinta
