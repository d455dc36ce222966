#include "core/data/uvk_format.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <iconv.h>
#include <pcre2.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/common/decimal.h"
#include "core/common/errors.h"
#include "core/common/input_quote.h"
#include "core/common/text_helpers.h"

namespace velinta {
namespace {

constexpr char kTab = '\t';
constexpr std::size_t kFirstValueField = 2;  // fields 3, 4, 5 (0-based 2, 3, 4)
constexpr std::size_t kFieldsNeeded = 5;
constexpr std::size_t kChannels = 3;
constexpr char kHeaderPattern[] = "З([0-9]{4}),Ш([0-9]{4})";
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Bytes above CR are never TAB, LF or CR: the record scan passes them with one comparison.
constexpr unsigned char kHighestSeparator = '\r';
bool CannotSeparate(char c) { return static_cast<unsigned char>(c) > kHighestSeparator; }

struct TRecordFields {
    std::array<std::string_view, kFieldsNeeded> Field;
    std::size_t Count = 0;
};

// Walks text line by line: a line ends at CR LF, LF or CR, and a break at the
// very end starts no line. SplitLines, the header search, the blank-line
// search and the records all walk with it (CountLines counts by its rules).
class TLineCursor {
public:
    explicit TLineCursor(std::string_view text) : FText(text) {}

    bool AtEnd() const { return FPos >= FText.size(); }

    // The next line without its break; moves past the break.
    std::string_view Next() {
        const std::size_t start = FPos;
        std::size_t i = start;
        while (i < FText.size() && !IsLineBreak(FText[i])) ++i;
        FPos = PastBreak(i);
        return FText.substr(start, i - start);
    }

    // The next line's first five TAB-separated fields (the fifth ends at the
    // next TAB, whatever follows it), split in the same pass that finds the
    // line's end; moves past the break. Fewer fields when the line has fewer.
    TRecordFields NextRecord() {
        TRecordFields f;
        std::size_t start = FPos;
        std::size_t i = start;
        for (; i < FText.size(); ++i) {
            const char c = FText[i];
            if (CannotSeparate(c)) continue;
            if (IsLineBreak(c)) break;
            if (c == kTab && f.Count < kFieldsNeeded) {
                f.Field[f.Count++] = FText.substr(start, i - start);
                start = i + 1;
            }
        }
        if (f.Count < kFieldsNeeded) f.Field[f.Count++] = FText.substr(start, i - start);
        FPos = PastBreak(i);
        return f;
    }

    // The text after the lines read so far.
    std::string_view Rest() const { return FText.substr(FPos); }

private:
    // Where the line ending at `i` (a break or the end of the text) is left.
    std::size_t PastBreak(std::size_t i) const {
        if (i >= FText.size()) return i;
        if (FText[i] == '\r' && i + 1 < FText.size() && FText[i + 1] == '\n') return i + 2;
        return i + 1;
    }

    std::string_view FText;
    std::size_t FPos = 0;
};

struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The compiled header pattern, built once; matching with own match data is thread-safe.
class THeaderPattern {
public:
    THeaderPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kHeaderPattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
                              &offset, nullptr);
        if (FCode == nullptr) {
            throw EAssertionFailed("UVK header pattern does not compile");
        }
    }
    ~THeaderPattern() { pcre2_code_free(FCode); }
    THeaderPattern(const THeaderPattern &) = delete;
    THeaderPattern &operator=(const THeaderPattern &) = delete;

    std::optional<TUVKHeaderParameters> Find(std::string_view text) const {
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
            pcre2_match_data_create_from_pattern(FCode, nullptr), &pcre2_match_data_free);
        if (!match) {
            throw std::bad_alloc();
        }
        // Invalid UTF-8 makes pcre2_match fail, which reads as no match.
        const int rc =
            pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), nullptr);
        if (rc < 3) {
            return std::nullopt;
        }
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(match.get());
        auto group = [&](int g) {
            int value = 0;
            for (PCRE2_SIZE i = ov[2 * g]; i < ov[2 * g + 1]; ++i) value = value * 10 + (text[i] - '0');
            return value;
        };
        return TUVKHeaderParameters{group(1), group(2)};
    }

private:
    pcre2_code *FCode = nullptr;
};

// How many lines TLineCursor finds, counted without walking them line by
// line, so that the channels are sized once.
std::size_t CountLines(std::string_view text) {
    if (text.empty()) return 0;
    // Every LF ends a line, and so does a CR without an LF after it. Whatever
    // the last byte is, it ends the last line (as a break or as its end).
    const char *p = text.data();
    const std::size_t last = text.size() - 1;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < last; ++i) {
        breaks += static_cast<std::size_t>((p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n')));
    }
    return breaks + 1;
}

// The start of the text as the header search sees it: every line followed by
// CR LF, whatever break the file has, cut to `count` bytes. In code page 866
// one byte is one character, so only these bytes need decoding.
std::string HeaderSearchText(std::string_view text, std::size_t count) {
    std::string joined;
    for (TLineCursor lines(text); !lines.AtEnd() && joined.size() < count;) {
        joined.append(lines.Next().substr(0, count));
        joined.append("\r\n");
    }
    if (joined.size() > count) joined.resize(count);
    return joined;
}

// The step in seconds announced by the header, else 1.
int StepFromHeader(std::string_view text) {
    const std::string header = Cp866ToUtf8(HeaderSearchText(text, kUVKHeaderSearchCharacters));
    if (const std::optional<TUVKHeaderParameters> parameters = FindUVKHeaderParameters(header)) {
        return parameters->Step;
    }
    return 1;
}

// The text after the first blank line: the records and the last line. Empty
// when there is no blank line, which means no records.
std::string_view RecordLines(std::string_view text) {
    for (TLineCursor lines(text); !lines.AtEnd();) {
        if (IsBlankLine(lines.Next())) return lines.Rest();
    }
    return {};
}

// A channel field as read from the undecoded text; a blank field is 0.
// Spaces and controls are the same bytes before and after decoding, so
// trimming and the fast path need no decoding.
float ChannelValue(std::string_view field) {
    const std::string_view t = Trim(field);
    if (t.empty()) return 0.0f;
    if (const std::optional<float> value = ShortDecimalToFloat(t)) return *value;
    // A byte beyond ASCII is a letter, never part of a number: decoded, the
    // error shows the text as the user would read it.
    return IsAscii(field) ? StoF(field) : StoF(Cp866ToUtf8(field));
}

}  // namespace

std::string MemoryStreamToString(const TMemoryStream &m) {
    return std::string(reinterpret_cast<const char *>(m.Data().data()), m.Size());
}

std::string Cp866ToUtf8(std::string_view st) {
    if (st.empty()) {
        return {};
    }
    std::unique_ptr<void, IconvCloser> cd(iconv_open("UTF-8", "CP866"));
    if (cd.get() == reinterpret_cast<void *>(static_cast<std::intptr_t>(-1))) {
        cd.release();
        throw Exception("Code page 866 is not available for decoding");
    }
    // Every code page 866 character is at most three UTF-8 bytes.
    std::string out(st.size() * 3, '\0');
    char *in = const_cast<char *>(st.data());
    std::size_t inLeft = st.size();
    char *dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno != EILSEQ && errno != EINVAL) {
                throw Exception("Cannot decode code page 866 text");
            }
            // A byte without a character: keep its place visible instead of dropping the rest.
            if (outLeft < 3) {
                throw Exception("Cannot decode code page 866 text");
            }
            for (char c : std::string_view(kReplacementCharacter)) *dst++ = c;
            outLeft -= 3;
            ++in;
            --inLeft;
        }
    }
    out.resize(out.size() - outLeft);
    return out;
}

float StoF(std::string_view s) {
    const std::string_view t = Trim(s);
    if (const std::optional<float> fast = ShortDecimalToFloat(t)) return *fast;
    // A magnitude beyond the float range is no value of the instrument's: refused, like "inf".
    if (const std::optional<double> value = ParseDecimal(t)) {
        const auto narrowed = static_cast<float>(*value);
        if (!std::isinf(narrowed)) return narrowed;
    }
    throw EConvertError(QuoteInput(s) + " is not a valid floating point value");
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    std::size_t chars = 0;
    while (i < utf8.size() && chars < count) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;  // continuation bytes
        ++chars;
    }
    return utf8.substr(0, i);
}

std::optional<TUVKHeaderParameters> FindUVKHeaderParameters(std::string_view utf8) {
    static const THeaderPattern pattern;
    return pattern.Find(utf8);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (TLineCursor cursor(text); !cursor.AtEnd();) lines.push_back(cursor.Next());
    return lines;
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

namespace {

TLoadedRecord ReadUVKText(std::span<const std::uint8_t> bytes) {
    // Read straight from the bytes, undecoded: only the header search and error messages need
    // the text as characters, and the bytes that matter here (TAB, breaks, digits, spaces and
    // controls) decode to themselves.
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    const int step = StepFromHeader(text);

    const std::string_view body = RecordLines(text);
    // The last line is never a record.
    const std::size_t lineCount = CountLines(body);
    const std::size_t records = lineCount > 0 ? lineCount - 1 : 0;
    TSampleVector ch1(records);
    TSampleVector ch2(records);
    TSampleVector ch3(records);
    float *out[kChannels] = {ch1.data(), ch2.data(), ch3.data()};
    TLineCursor lines(body);
    for (std::size_t r = 0; r < records; ++r) {
        const TRecordFields fields = lines.NextRecord();
        if (fields.Count < kFieldsNeeded) {
            throw ERangeError();
        }
        for (std::size_t ch = 0; ch < kChannels; ++ch) {
            out[ch][r] = ChannelValue(fields.Field[kFirstValueField + ch]);
        }
    }

    TLoadedRecord loaded;
    loaded.po = std::move(ch1);
    loaded.po2 = std::move(ch2);
    loaded.po3 = std::move(ch3);
    // The records are `step` seconds apart from time 0 (the list has no date).
    loaded.da = TTimeAxis::Regular(0, step, records);
    loaded.Channels = {"Uпп [В]", "Uтз [В]", "Iп [А]"};
    loaded.Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    return loaded;
}

}  // namespace

TLoadedRecord ReadUVK(TByteSource &in) {
    Bytes storage;
    return ReadUVKText(in.Rest(storage));
}

TLoadedRecord ReadUVKRAW(TByteSource &in) {
    Bytes storage;
    const std::span<const std::uint8_t> text = in.Rest(storage);
    TLoadedRecord loaded = ReadUVKText(text);
    loaded.Download = true;
    // A file's bytes are already a copy of their own; a source in memory is copied.
    loaded.Meta.Assign(storage.empty() ? Bytes(text.begin(), text.end()) : std::move(storage));
    loaded.Filter = "Файлы данных УВК|*.uvk|Все файлы|*.*";
    loaded.DefaultExt = "uvk";
    return loaded;
}

}  // namespace velinta
