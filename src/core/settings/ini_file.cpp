/*
 * Reads and writes INI settings. Bytes from disk are decoded to UTF-8 text and parsed into ordered
 * sections of ordered keys. The sections and keys are then queried and changed through
 * case-insensitive lookups, rendered back with CR LF line ends and written whole. Loading keeps
 * the first copy of a repeated section and every key line, including lines without '='. Writing
 * replaces a key's value in place, or appends the key to its section and appends the section
 * itself when it is new. Typed reads fall back to the caller's default on bad text, except for a
 * malformed color, which throws.
 */
#include "core/settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/common/decimal.h"
#include "core/common/delphi_format.h"
#include "core/common/errors.h"
#include "core/common/input_quote.h"
#include "core/common/memory_stream.h"
#include "core/common/text_helpers.h"

namespace velinta {

namespace {

// Folds only A-Z; every other byte, UTF-8 sequences included, must match exactly in SameText.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// Picks 1 to 4 bytes by the code point's range: U+00E9 gives C3 A9.
void AppendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD and an odd last byte is dropped.
std::string Utf16ToUtf8(std::span<const std::uint8_t> bytes, bool bigEndian) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size() / 2);
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) -> char32_t {
        const std::uint8_t a = bytes[2 * i];
        const std::uint8_t b = bytes[2 * i + 1];
        // In little-endian order the second byte is the high one, so the bytes 41 00 read as
        // U+0041.
        return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unitAt(i);
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate in the last unit, or one
        // without a low unit after it, falls through to the replacement.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    return out;
}

std::string DecodeText(std::span<const std::uint8_t> bytes) {
    // A UTF-8 BOM is dropped and the rest is kept. A UTF-16 BOM selects its byte order. Anything
    // else is returned byte for byte without any check.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes = bytes.subspan(3);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return Utf16ToUtf8(bytes.subspan(2), false);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return Utf16ToUtf8(bytes.subspan(2), true);
    }
    return std::string(bytes.begin(), bytes.end());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseHexDigits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    // Accumulates in 64 bits, so a value past 32 bits is caught at the digit that makes it:
    // FFFFFFFF passes, 100000000 fails.
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string OpenError(const std::string &fileName, int err) {
    return "Cannot open file \"" + fileName + "\". " + std::strerror(err);
}

// Closes the descriptor on every way out of LoadFromFile, including the throws after open.
class FileCloser {
public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() { ::close(fd_); }
    FileCloser(const FileCloser &) = delete;
    FileCloser &operator=(const FileCloser &) = delete;

private:
    int fd_;
};

}  // namespace

// Accepts an optional sign, then $ or 0x hexadecimal, or decimal digits. Spaces, empty text and a
// bare sign give nothing.
std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t magnitude = 0;
    if (!text.empty() && text.front() == '$') {
        const auto hex = ParseHexDigits(text.substr(1));
        if (!hex) return std::nullopt;
        // The hex digits are taken as 32 bits and then as signed, so $FFFFFFFF gives a magnitude
        // of -1 and the result -1, while -$10 gives -16.
        magnitude = static_cast<std::int32_t>(*hex);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto hex = ParseHexDigits(text.substr(2));
        if (!hex) return std::nullopt;
        magnitude = static_cast<std::int32_t>(*hex);
    } else {
        if (text.empty()) return std::nullopt;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            magnitude = magnitude * 10 + (c - '0');
            // Stops once the magnitude passes 2147483648, the most a negative number may have.
            // That value is then refused without a minus, so -2147483648 is accepted and
            // 2147483648 is not.
            if (magnitude > 2147483648LL) return std::nullopt;
        }
        if (!negative && magnitude > 2147483647LL) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::uint32_t> ParseHexColor(std::string_view text) { return ParseHexDigits(text); }

std::optional<double> ParseIniDouble(std::string_view text) { return ParseDecimal(text); }

TIniFile TIniFile::FromBytes(std::span<const std::uint8_t> bytes) { return FromText(DecodeText(bytes)); }

TIniFile TIniFile::FromText(std::string_view text) {
    TIniFile ini;
    // Index of the section being read; none before the first header and under a repeated one.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t current = kNone;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Lines end in CR LF, LF or a lone CR.
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

        // Only a line whose first non-blank character is ';' is a comment; a ';' after a value
        // stays part of the value.
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            // A header seen before, in any letter case, drops every key line up to the next
            // header, so the first copy of a section wins.
            if (ini.FindSection(name) != nullptr) {
                current = kNone;
            } else {
                current = ini.FSections.size();
                ini.FSections.push_back(TSection{std::string(name), {}});
            }
            continue;
        }
        // Key lines before the first header are ignored.
        if (current == kNone) continue;
        std::vector<TKey> &keys = ini.FSections[current].Keys;
        const std::size_t eq = line.find('=');
        // A line without '=' is kept as a key with no value. ReadValue returns nothing for it, and
        // ToText writes it back as the bare name.
        if (eq == std::string_view::npos) {
            keys.push_back(TKey{std::string(line), std::nullopt});
        } else {
            // Splits at the first '=', so a value may itself contain '='. The line is already
            // trimmed, so trimming the inner ends removes only the spaces around '='.
            keys.push_back(
                TKey{std::string(TrimRight(line.substr(0, eq))), std::string(TrimLeft(line.substr(eq + 1)))});
        }
    }
    return ini;
}

// Returns nothing when the file, or a directory on its path, does not exist. Any other failure, a
// file that is not regular, or one over kMaxFileSize throws EFileError.
std::optional<TIniFile> TIniFile::LoadFromFile(const std::string &fileName) {
    // Non-blocking, so that a FIFO in the settings file's place cannot hang the start.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw EFileError(OpenError(fileName, errno));
    }
    FileCloser closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EFileError(OpenError(fileName, errno));
    if (S_ISDIR(st.st_mode)) throw EFileError(OpenError(fileName, EISDIR));
    if (!S_ISREG(st.st_mode)) throw EFileError(OpenError(fileName, EINVAL));
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) throw EFileError(OpenError(fileName, EFBIG));

    Bytes data(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    // Reading one byte past the size seen by fstat tells a file that grew meanwhile.
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EFileError(OpenError(fileName, errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A file that grew past the limit between fstat and the reads is refused as well; one that
    // shrank is taken at the length actually read.
    if (done > kMaxFileSize) throw EFileError(OpenError(fileName, EFBIG));
    data.resize(done);
    return FromBytes(data);
}

// Renders sections and keys in stored order. Each line ends with CR LF and each section is
// followed by an empty line.
std::string TIniFile::ToText() const {
    std::string out;
    for (const TSection &section : FSections) {
        out += '[';
        out += section.Name;
        out += "]\r\n";
        for (const TKey &key : section.Keys) {
            out += key.Name;
            if (key.Value) {
                out += '=';
                out += *key.Value;
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void TIniFile::SaveToFile(const std::string &fileName) const {
    // Atomic, refusing a read-only file and keeping the owner (see WriteFileAtomic).
    const std::string text = ToText();
    WriteFileAtomic(fileName, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

// Takes the first case-insensitive match. SectionForWriting uses the same rule, so reads and
// writes address the same section.
const TIniFile::TSection *TIniFile::FindSection(std::string_view name) const {
    for (const TSection &section : FSections) {
        if (SameText(section.Name, name)) return &section;
    }
    return nullptr;
}

TIniFile::TSection &TIniFile::SectionForWriting(std::string_view name) {
    for (TSection &section : FSections) {
        if (SameText(section.Name, name)) return section;
    }
    FSections.push_back(TSection{std::string(name), {}});
    return FSections.back();
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string> TIniFile::ReadValue(std::string_view section, std::string_view name) const {
    const TSection *s = FindSection(section);
    if (s == nullptr) return std::nullopt;
    for (const TKey &key : s->Keys) {
        // Only the first key of that name counts; a key read without '=' yields nothing, so
        // callers get their default.
        if (SameText(key.Name, name)) return key.Value;
    }
    return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view name,
                                 const std::string &defaultValue) const {
    return ReadValue(section, name).value_or(defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view name, std::int32_t defaultValue) const {
    const auto text = ReadValue(section, name);
    if (!text) return defaultValue;
    // Text that is present but malformed also falls back, so a bare $ or an out-of-range number
    // reads as defaultValue.
    return ParseIniInteger(*text).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view name, bool defaultValue) const {
    // Any nonzero integer reads as true. The default goes through as 1 or 0, so text that is not
    // an integer keeps it.
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

TAlphaColor TIniFile::ReadColor(std::string_view section, std::string_view name, TAlphaColor defaultValue) const {
    constexpr TAlphaColor kOpaque = 0xFF000000u;
    const std::string text = ReadString(section, name, "");
    // Alpha is forced opaque on both paths, overriding any alpha in defaultValue or in eight hex
    // digits: 80FF0000 reads as FFFF0000.
    if (text.empty()) return defaultValue | kOpaque;
    const auto value = ParseHexColor(text);
    if (!value) throw EConvertError(QuoteInput(text) + " is not a valid integer value");
    return *value | kOpaque;
}

double TIniFile::ReadDouble(std::string_view section, std::string_view name, double defaultValue) const {
    const std::string text = ReadString(section, name, "");
    if (text.empty()) return defaultValue;
    return ParseIniDouble(text).value_or(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    TSection &s = SectionForWriting(section);
    for (TKey &key : s.Keys) {
        // The first matching key keeps its stored spelling and position and only its value
        // changes; a key that had no value gains one.
        if (SameText(key.Name, name)) {
            key.Value = std::string(value);
            return;
        }
    }
    s.Keys.push_back(TKey{std::string(name), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view name, std::int32_t value) {
    WriteString(section, name, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view name, bool value) {
    WriteString(section, name, value ? "1" : "0");
}

void TIniFile::WriteColor(std::string_view section, std::string_view name, TAlphaColor value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Only red, green and blue are written, as six upper-case hex digits, and the alpha byte is
    // dropped: 0x12AB34CD writes AB34CD, which ReadColor reads back as opaque.
    const std::uint32_t rgb = value & 0xFFFFFFu;
    std::string text(6, '0');
    for (int i = 0; i < 6; ++i) {
        text[static_cast<std::size_t>(5 - i)] = kHex[(rgb >> (4 * i)) & 0xF];
    }
    WriteString(section, name, text);
}

void TIniFile::WriteDouble(std::string_view section, std::string_view name, double value) {
    WriteString(section, name, FloatToStrGeneral(value, '.', 15));
}

}  // namespace velinta
