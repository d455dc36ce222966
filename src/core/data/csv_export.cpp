#include "core/data/csv_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/common/date_time.h"
#include "core/common/errors.h"

namespace velinta {

namespace {

// A range end is met by a sample this close to it: a time stamp holds about a microsecond.
constexpr double kRangeSlackSeconds = 1e-6;

// Whole seconds or milliseconds within these: beyond the time stamps' own resolution.
constexpr double kWholeSecondSlack = 1e-4;
constexpr double kWholeMilliSlack = 1e-2;  // in milliseconds

constexpr std::int64_t kSecondsPerDayInt = 86400;

char *PutTwo(char *o, std::int64_t v) {
    o[0] = static_cast<char>('0' + v / 10);
    o[1] = static_cast<char>('0' + v % 10);
    return o + 2;
}

// `digits` decimals of `fraction` (< 10^digits), zeros in front, none dropped.
char *PutFraction(char *o, std::int64_t fraction, int digits) {
    for (int k = digits - 1; k >= 0; --k) {
        o[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return o + digits;
}

// The nearest integer of |x| < 2^62, inline: the library's rounding is a call per time stamp.
std::int64_t Nearest(double x) {
    return x >= 0 ? static_cast<std::int64_t>(x + 0.5) : -static_cast<std::int64_t>(0.5 - x);
}

constexpr std::int64_t PowerOfTen(int digits) {
    std::int64_t p = 1;
    for (int k = 0; k < digits; ++k) p *= 10;
    return p;
}

}  // namespace

std::pair<std::size_t, std::size_t> CsvSampleRange(const TRecordSamples &record, const TCsvOptions &options) {
    const bool timed = options.Time != TCsvTime::None || options.FromSeconds || options.ToSeconds;
    std::size_t last = record.po.size();
    if (!timed) return {0, last};
    // Times are needed from here on: only samples that have one.
    last = std::min(last, record.da.size());
    if (last == 0) return {0, 0};
    const TTimes times = record.da.View().first(last);
    const double origin = times.front();
    const auto seconds = [origin](double t) { return (t - origin) * kSecondsPerDay; };
    const auto begin = times.begin();
    const auto end = times.end();
    std::size_t first = 0;
    if (options.FromSeconds) {
        const double from = *options.FromSeconds - kRangeSlackSeconds;
        first = static_cast<std::size_t>(std::partition_point(begin, end, [&](double t) { return seconds(t) < from; }) -
                                         begin);
    }
    if (options.ToSeconds) {
        const double to = *options.ToSeconds + kRangeSlackSeconds;
        last = static_cast<std::size_t>(std::partition_point(begin, end, [&](double t) { return seconds(t) <= to; }) -
                                        begin);
    }
    return {first, std::max(first, last)};
}

int CsvTimeDecimals(TTimes times, double origin) {
    double offSecond = 0;
    double offMilli = 0;
    for (const double t : times) {
        const double s = (t - origin) * kSecondsPerDay;
        const double ms = s * 1000;
        offSecond = std::max(offSecond, std::abs(s - static_cast<double>(Nearest(s))));
        offMilli = std::max(offMilli, std::abs(ms - static_cast<double>(Nearest(ms))));
    }
    if (offSecond < kWholeSecondSlack) return 0;
    if (offMilli < kWholeMilliSlack) return 3;
    return 6;
}

TCsvTimeText::TCsvTimeText(TCsvTime kind, const TRecordSamples &record, std::size_t first, std::size_t last,
                           char decimalSeparator)
    : FKind(kind), FSeparator(decimalSeparator) {
    if (kind == TCsvTime::Iso && record.Date == 0) {
        throw EConvertError("A record without a start date has no clock times; its times can be written as seconds");
    }
    FOrigin = record.da.empty() ? 0 : record.da.front();
    FDecimals = CsvTimeDecimals(record.da.View().subspan(first, last - first), FOrigin);
    if (kind == TCsvTime::Iso) {
        // A clock time needs the decimals of the first stamp's time of day too.
        const double day = std::floor(FOrigin);
        FDecimals = std::max(FDecimals, CsvTimeDecimals(std::span<const double>(&FOrigin, 1), day));
        // Clock times are the first stamp's, to the unit, plus each stamp's distance from it: a
        // stamp of a recent date holds about 0.6 µs, and a product of it with a large number
        // would round a fast recording's microseconds either way. The distances keep them.
        const double units = static_cast<double>(PowerOfTen(FDecimals));
        FOriginUnits = static_cast<std::int64_t>(day) * kSecondsPerDayInt * PowerOfTen(FDecimals) +
                       Nearest((FOrigin - day) * kSecondsPerDay * units);
    }
    FUnitsPerSecond = PowerOfTen(FDecimals);
}

std::size_t TCsvTimeText::Format(char *dest, double t) {
    return FKind == TCsvTime::Iso ? FormatIso(dest, t) : FormatSeconds(dest, t);
}

// 2023-12-24T09:15:30, 2023-12-24T09:15:30.250
std::size_t TCsvTimeText::FormatIso(char *dest, double t) {
    // The decimals are fixed per export: with them as constants every division below is one by
    // a constant, which the compiler turns into a multiplication.
    switch (FDecimals) {
    case 0: return FormatIsoWith<0>(dest, t);
    case 3: return FormatIsoWith<3>(dest, t);
    default: return FormatIsoWith<6>(dest, t);
    }
}

template <int Decimals>
std::size_t TCsvTimeText::FormatIsoWith(char *dest, double t) {
    constexpr std::int64_t unitsPerSecond = PowerOfTen(Decimals);
    constexpr std::int64_t unitsPerDay = kSecondsPerDayInt * unitsPerSecond;
    const std::int64_t units =
        FOriginUnits + Nearest((t - FOrigin) * kSecondsPerDay * static_cast<double>(unitsPerSecond));
    // Days before 1899-12-30 count their time of day the other way; no recording is from then.
    const std::int64_t day = units >= 0 ? units / unitsPerDay : 0;
    const std::int64_t ofDay = units >= 0 ? units % unitsPerDay : 0;
    if (day != FDay) {
        const DateTimeParts p = DecodeDateTime(static_cast<double>(day));
        char *o = FDate;
        const int y = p.year;
        *o++ = static_cast<char>('0' + y / 1000 % 10);
        *o++ = static_cast<char>('0' + y / 100 % 10);
        o = PutTwo(o, y % 100);
        *o++ = '-';
        o = PutTwo(o, p.month);
        *o++ = '-';
        o = PutTwo(o, p.day);
        *o = 'T';
        FDay = day;
    }
    char *o = dest;
    std::memcpy(o, FDate, sizeof FDate);
    o += sizeof FDate;
    const std::int64_t second = ofDay / unitsPerSecond;
    o = PutTwo(o, second / 3600);
    *o++ = ':';
    o = PutTwo(o, second / 60 % 60);
    *o++ = ':';
    o = PutTwo(o, second % 60);
    if constexpr (Decimals > 0) {
        *o++ = '.';
        o = PutFraction(o, ofDay % unitsPerSecond, Decimals);
    }
    return static_cast<std::size_t>(o - dest);
}

// 0, 1, 2,5, 0,0006: the seconds, their decimals without trailing zeros.
std::size_t TCsvTimeText::FormatSeconds(char *dest, double t) const {
    std::int64_t units = Nearest((t - FOrigin) * kSecondsPerDay * static_cast<double>(FUnitsPerSecond));
    char *o = dest;
    if (units < 0) {
        *o++ = '-';
        units = -units;
    }
    std::int64_t whole = units / FUnitsPerSecond;
    std::int64_t fraction = units % FUnitsPerSecond;
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) *o++ = digits[--n];
    if (fraction != 0) {
        int places = FDecimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        *o++ = FSeparator;
        o = PutFraction(o, fraction, places);
    }
    return static_cast<std::size_t>(o - dest);
}

TCsvLines::TCsvLines(const TRecordSamples &record, const std::vector<std::string> &channelNames, char decimalSeparator,
                     const TCsvOptions &options)
    : TCsvLines(record, channelNames, decimalSeparator, options, CsvSampleRange(record, options)) {}

TCsvLines::TCsvLines(const TRecordSamples &record, const std::vector<std::string> &channelNames, char decimalSeparator,
                     const TCsvOptions &options, std::pair<std::size_t, std::size_t> range)
    : FChannels{&record.po, &record.po2, &record.po3},
      FTimes(record.da),
      FNext(range.first),
      FLast(range.second),
      FNumbers(decimalSeparator, TFloatTextCache::SlotBitsFor(kChannels * (FLast - FNext))) {
    if (options.Time != TCsvTime::None) FTime.emplace(options.Time, record, FNext, FLast, decimalSeparator);
    if (options.Header) {
        if (options.Time != TCsvTime::None) {
            FHeader += options.Time == TCsvTime::Iso ? kCsvIsoTimeTitle : kCsvSecondsTimeTitle;
            FHeader += ';';
        }
        for (std::size_t k = 0; k < kChannels; ++k) {
            if (k < channelNames.size()) FHeader += channelNames[k];
            FHeader += ';';
        }
        FHeader += "\r\n";
    }
}

std::size_t TCsvLines::FormatInto(std::span<char> dest) {
    if (dest.size() < kMaxLineRoom) {
        throw EAssertionFailed("TCsvLines::FormatInto: no room for a line");
    }
    char *o = dest.data();
    const char *const last = dest.data() + dest.size() - kMaxLineRoom;
    for (; FNext < FLast && o <= last; ++FNext) {
        if (FTime) {
            o += FTime->Format(o, FTimes[FNext]);
            *o++ = ';';
        }
        for (const TSampleVector *channel : FChannels) {
            if (FNext < channel->size()) {
                o += FNumbers.Format(o, (*channel)[FNext]);
            } else {
                *o++ = '0';  // a channel shorter than the first
            }
            *o++ = ';';
        }
        *o++ = '\r';
        *o++ = '\n';
    }
    return static_cast<std::size_t>(o - dest.data());
}

}  // namespace velinta
