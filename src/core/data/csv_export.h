#pragma once

// The CSV export's lines: semicolon-separated values, one line per sample, every field followed
// by ";", CR LF. Without options that is all ("12,5;0,25;0;"). For spreadsheets that should
// plot without guessing the times, the options add
//
//   a header line of the channel names:      Время;Uк1 [В];Uк2 [В];Uп [В];
//   a first column of each sample's time:    2023-12-24T09:15:30;12,5;0,25;0;     (ISO 8601, local)
//                                     or:    1,5;12,5;0,25;0;                     (seconds)
//   a time range, in seconds from the record's first sample.
//
// The header is UTF-8, as the channel names are. Times carry as many decimals as the time stamps
// need: none when they fall on whole seconds, 3 on whole milliseconds, else 6 (a microsecond is
// what a time stamp of a recent date holds). An ISO time always takes "." before its decimals,
// as ISO 8601 programs read it; seconds take the export's decimal separator, like the values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/common/delphi_format.h"
#include "core/data/loaded_record.h"

namespace velinta {

// The first column: none, the local date and time of each sample, or seconds from the first.
enum class TCsvTime : std::uint8_t { None, Iso, Seconds };

struct TCsvOptions {
    bool Header = false;
    TCsvTime Time = TCsvTime::None;
    // Seconds from the record's first sample; a sample within a microsecond of an end is in.
    std::optional<double> FromSeconds;
    std::optional<double> ToSeconds;

    bool operator==(const TCsvOptions &) const = default;
};

// The header's name of the time column.
inline constexpr const char *kCsvIsoTimeTitle = "Время";
inline constexpr const char *kCsvSecondsTimeTitle = "Время [с]";

// The samples [first, last) whose time lies in the options' range (all of them without one).
std::pair<std::size_t, std::size_t> CsvSampleRange(const TRecordSamples &record, const TCsvOptions &options);

// Decimals a time column needs for times `times` (seconds, minus `origin`): 0, 3 or 6.
int CsvTimeDecimals(TTimes times, double origin);

// One time field's text. An ISO time needs a dated record: EConvertError otherwise.
class TCsvTimeText {
public:
    // Room one time field takes at most.
    static constexpr std::size_t kMaxLength = 32;

    // Times of the samples [first, last) of `record`.
    TCsvTimeText(TCsvTime kind, const TRecordSamples &record, std::size_t first, std::size_t last,
                 char decimalSeparator);

    // Writes the text of time stamp t to dest (room for kMaxLength); returns its length.
    std::size_t Format(char *dest, double t);
    int Decimals() const { return FDecimals; }

private:
    std::size_t FormatIso(char *dest, double t);
    template <int Decimals>
    std::size_t FormatIsoWith(char *dest, double t);
    std::size_t FormatSeconds(char *dest, double t) const;

    TCsvTime FKind;
    char FSeparator;
    double FOrigin = 0;             // the record's first time stamp
    std::int64_t FOriginUnits = 0;  // its clock time in units of the last decimal, for ISO times
    int FDecimals = 0;
    std::int64_t FUnitsPerSecond = 1;
    // The date part of the last ISO time: most neighbours share it.
    std::int64_t FDay = -1;
    char FDate[11] = {};  // "2023-12-24T"
};

// The export's text, written into whatever buffer the destination offers, as many whole lines
// at a time as fit.
class TCsvLines {
public:
    static constexpr std::size_t kChannels = 3;
    // Room a line may take while it is written (a number may use all of kFloatGeneralMaxLength
    // before its length is known).
    static constexpr std::size_t kMaxLineRoom =
        TCsvTimeText::kMaxLength + 1 + kChannels * (kFloatGeneralMaxLength + 1) + 2;

    TCsvLines(const TRecordSamples &record, const std::vector<std::string> &channelNames, char decimalSeparator,
              const TCsvOptions &options);

    // The header line (empty unless asked for); goes before the lines.
    const std::string &Header() const { return FHeader; }
    bool Done() const { return FNext >= FLast; }
    // Writes the next lines into dest (at least kMaxLineRoom bytes); returns the bytes written.
    std::size_t FormatInto(std::span<char> dest);

private:
    TCsvLines(const TRecordSamples &record, const std::vector<std::string> &channelNames, char decimalSeparator,
              const TCsvOptions &options, std::pair<std::size_t, std::size_t> range);

    const TSampleVector *FChannels[kChannels];
    TTimes FTimes;
    std::size_t FNext;
    std::size_t FLast;
    TFloatTextCache FNumbers;
    std::optional<TCsvTimeText> FTime;
    std::string FHeader;
};

}  // namespace velinta
