#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velinta {

// A colour as the settings hold it: 0xAARRGGBB.
using TAlphaColor = std::uint32_t;

// An INI document held in memory: sections of keys in the order they were
// read or written. Section and key names are matched without regard to ASCII
// case; the first spelling met is the one kept and written.
//
// Reading rules (LoadFromText):
//   - every line is trimmed; empty lines and lines beginning with ";" are skipped;
//   - "[ name ]" opens the section "name"; lines before the first section are ignored;
//   - "key = value" is a key (trailing blanks of the key and leading blanks of the
//     value removed); a line without "=" is a key without value, which reads as missing;
//   - a section header seen a second time is ignored together with the lines under it.
//
// Text as written (ToText), with CR LF line ends:
//   [General]
//   MainFrmLeft=100
//   <empty line after every section>
class TIniFile {
public:
    TIniFile() = default;

    // Parses INI text. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE;
    // without one the bytes are taken as UTF-8. Values come back as UTF-8.
    static TIniFile FromBytes(std::span<const std::uint8_t> bytes);
    static TIniFile FromText(std::string_view utf8);

    // Reads a file of at most kMaxFileSize bytes. Returns nothing when the file
    // does not exist; throws EFileError when it exists but cannot be read
    // (a folder, a device, a file too large, an I/O error).
    static std::optional<TIniFile> LoadFromFile(const std::string &fileName);

    // The whole document as text: ASCII stays ASCII, no byte-order mark.
    std::string ToText() const;
    // Replaces the file atomically; throws EFileError on failure, leaving the old file as it was.
    // A file that may not be written (read-only) is not replaced; a replaced
    // file keeps its owner.
    void SaveToFile(const std::string &fileName) const;

    bool SectionExists(std::string_view section) const;
    // The value of a key, or nothing when the key (or its section) is missing or has no "=".
    std::optional<std::string> ReadValue(std::string_view section, std::string_view name) const;

    std::string ReadString(std::string_view section, std::string_view name, const std::string &defaultValue) const;
    // An integer in decimal, or hexadecimal after "$" or "0x"; an empty or
    // unreadable text gives the default.
    std::int32_t ReadInteger(std::string_view section, std::string_view name, std::int32_t defaultValue) const;
    // An integer as ReadInteger: non-zero is true.
    bool ReadBool(std::string_view section, std::string_view name, bool defaultValue) const;
    // Hexadecimal digits without prefix; the result is always opaque (alpha FF).
    // An empty value gives the default; a value that is not hexadecimal throws EConvertError.
    TAlphaColor ReadColor(std::string_view section, std::string_view name, TAlphaColor defaultValue) const;
    // A decimal number with "." as separator; an empty or unreadable text gives the default.
    double ReadDouble(std::string_view section, std::string_view name, double defaultValue) const;

    // Sets a key, appending the section and the key when they are new.
    void WriteString(std::string_view section, std::string_view name, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view name, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view name, bool value);
    // The low 24 bits as 6 upper-case hexadecimal digits; the alpha byte is not stored.
    void WriteColor(std::string_view section, std::string_view name, TAlphaColor value);
    // "." as separator, general format with 15 significant digits.
    void WriteDouble(std::string_view section, std::string_view name, double value);

    // The settings file is a few hundred bytes; anything far larger is not ours.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

private:
    struct TKey {
        std::string Name;
        std::optional<std::string> Value;  // nothing: a line without "="
    };
    struct TSection {
        std::string Name;
        std::vector<TKey> Keys;
    };

    const TSection *FindSection(std::string_view name) const;
    TSection &SectionForWriting(std::string_view name);

    std::vector<TSection> FSections;
};

// Integer text as the INI file and the settings read it: optional sign, then
// decimal digits, or hexadecimal digits after "$" or "0x". Decimal values must
// fit 32 bits signed; hexadecimal ones 32 bits, taken as two's complement.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);
// Hexadecimal digits without prefix into 32 bits.
std::optional<std::uint32_t> ParseHexColor(std::string_view text);
// A decimal number as the settings file holds it: ParseDecimal, the form every file of ours uses.
std::optional<double> ParseIniDouble(std::string_view text);

}  // namespace velinta
