#include "core/data/uvk_format.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <iconv.h>
#include <pcre2.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>

#include "core/common/errors.h"

namespace velinta {
namespace {

constexpr char kTab = '\t';
constexpr int kFirstValueField = 2;  // fields 3, 4, 5 (0-based 2, 3, 4)
constexpr int kFieldsNeeded = 5;
constexpr char kHeaderPattern[] = "З([0-9]{4}),Ш([0-9]{4})";
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpaceOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpaceOrControl(s.back())) s.remove_suffix(1);
    return s;
}

struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The compiled header pattern, built once; matching with own match data is thread-safe.
class THeaderPattern {
public:
    THeaderPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kHeaderPattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                              &error, &offset, nullptr);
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
        const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                                   match.get(), nullptr);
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

// "[+-]digits[.digits][(e|E)[+-]digits]" with at least one mantissa digit.
bool IsDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::string MemoryStreamToString(const TMemoryStream &m) {
    return std::string(reinterpret_cast<const char *>(m.Data().data()), m.Size());
}

std::string DosToWin(std::string_view st) {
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
    double value = 0;
    if (IsDecimalNumber(t)) {
        const char *first = t.data() + (t.front() == '+' ? 1 : 0);
        const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), value);
        if (ec == std::errc() && ptr == t.data() + t.size()) {
            return static_cast<float>(value);
        }
    }
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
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
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

void TUVKFileFormat::LoadFromFile(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStream(stream);
}

void TUVKFileFormat::LoadFromStream(TMemoryStream &stream) {
    stream.Seek(0);
    // Decoded straight from the stream's bytes: no intermediate copy of the whole file.
    const Bytes &raw = stream.Data();
    const std::string text = DosToWin(std::string_view(reinterpret_cast<const char *>(raw.data()), raw.size()));
    stream.Seek(stream.Size());
    const std::vector<std::string_view> lines = SplitLines(text);
    const std::size_t n = lines.size();

    std::size_t first = n == 0 ? 0 : n - 1;  // without a blank line no record is read
    for (std::size_t i = 0; i < n; ++i) {
        if (IsBlankLine(lines[i])) {
            first = i + 1;
            break;
        }
    }

    // The header parameters are looked for in the lines as joined with CR LF.
    // 128 characters are at most 512 UTF-8 bytes; longer lines need not be copied whole.
    constexpr std::size_t kSearchBytes = kHeaderSearchCharacters * 4;
    std::string joined;
    for (std::size_t i = 0; i < n && joined.size() < kSearchBytes; ++i) {
        joined.append(lines[i].substr(0, kSearchBytes));
        joined.append("\r\n");
    }
    int step = 1;
    if (const auto header = FindUVKHeaderParameters(FirstCharacters(joined, kHeaderSearchCharacters))) {
        step = header->Step;
    }

    // The last line is never a record.
    const std::size_t records = (n >= 1 && first < n - 1) ? n - 1 - first : 0;
    TSampleVector ch1(records);
    TSampleVector ch2(records);
    TSampleVector ch3(records);
    TTimeVector axis(records);
    float *out[3] = {ch1.data(), ch2.data(), ch3.data()};
    for (std::size_t r = 0; r < records; ++r) {
        const std::string_view line = lines[first + r];
        std::string_view fields[kFieldsNeeded];
        int count = 0;
        std::size_t start = 0;
        while (count < kFieldsNeeded) {
            const std::size_t tab = line.find(kTab, start);
            fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (count < kFieldsNeeded) {
            throw ERangeError();
        }
        for (int ch = 0; ch < 3; ++ch) {
            const std::string_view field = fields[kFirstValueField + ch];
            out[ch][r] = IsBlankLine(field) ? 0.0f : StoF(field);
        }
        axis[r] = static_cast<double>(r) * step / kSecondsPerDay;
    }

    po = std::move(ch1);
    po2 = std::move(ch2);
    po3 = std::move(ch3);
    da = std::move(axis);
    Date = 0;
    DurSec = DurMin = DurHour = 0;
}

}  // namespace velinta
